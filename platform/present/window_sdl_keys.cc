#include "platform/present/window_sdl_keys.h"

#include "platform/key_codes.h"

static bool is_modifier_or_lock(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

static bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code of the first character of UTF-8 `text`.
static int character_code(const char* text) {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  if (t[0] < 0x80) return t[0];
  // Half-width katakana U+FF61..U+FF9F, three bytes from EF BD A1.
  if (t[0] == 0xEF && is_continuation(t[1]) && is_continuation(t[2])) {
    int point = 0xF000 | (t[1] & 0x3F) << 6 | (t[2] & 0x3F);
    if (point >= 0xFF61 && point <= 0xFF9F) return 0xA1 + (point - 0xFF61);
  }
  return key_special;
}

// The keys that have codes of their own, as a terminal's sequences give them.
static int named_key(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP: return key_up;
    case SDLK_DOWN: return key_down;
    case SDLK_RIGHT: return key_right;
    case SDLK_LEFT: return key_left;
    case SDLK_HOME: return key_home;
    case SDLK_END: return key_end;
    case SDLK_PAGEUP: return key_page_up;
    case SDLK_PAGEDOWN: return key_page_down;
    default: return key_special;
  }
}

int window_key_code(const SDL_Keysym& key, const char* text) {
  if (text && text[0]) return character_code(text);
  if (is_modifier_or_lock(key.sym)) return -1;
  if (key.sym == SDLK_KP_ENTER) return '\r';
  // SDL's codes of keys that stand for an ASCII character are that character.
  if (key.sym <= 0 || key.sym > 0x7F) return named_key(key.sym);
  if (key.sym >= 'a' && key.sym <= 'z') {
    if (key.mod & KMOD_CTRL) return key.sym - 'a' + 1;
    bool upper = ((key.mod & KMOD_SHIFT) != 0) != ((key.mod & KMOD_CAPS) != 0);
    return upper ? key.sym - 'a' + 'A' : key.sym;
  }
  return key.sym;
}
