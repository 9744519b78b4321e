#include "platform/present/window_sdl_keys.h"

#include "platform/host/key_codes.h"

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

// The navigation keys, and the keypad's keys that stand for them with Num
// Lock off (SDL2 names those by their digit, and they type nothing).
struct special_key {
  SDL_Keycode sym;
  SDL_Keycode keypad;
  int code;
};
constexpr special_key special_keys[] = {
    {SDLK_UP, SDLK_KP_8, key_up},          {SDLK_DOWN, SDLK_KP_2, key_down},
    {SDLK_RIGHT, SDLK_KP_6, key_right},    {SDLK_LEFT, SDLK_KP_4, key_left},
    {SDLK_HOME, SDLK_KP_7, key_home},      {SDLK_END, SDLK_KP_1, key_end},
    {SDLK_PAGEUP, SDLK_KP_9, key_page_up}, {SDLK_PAGEDOWN, SDLK_KP_3, key_page_down},
};

// The code of a navigation key, or -1 for another key.
static int special_code(const SDL_Keysym& key) {
  for (const special_key& k : special_keys) {
    if (key.sym == k.sym) return k.code;
    if (key.sym == k.keypad) {
      // With Num Lock on, a digit whose text an input method holds back.
      return key.mod & KMOD_NUM ? static_cast<int>('1' + (k.keypad - SDLK_KP_1)) : k.code;
    }
  }
  return -1;
}

int window_key_code(const SDL_Keysym& key, const char* text) {
  if (text && text[0]) return character_code(text);
  if (is_modifier_or_lock(key.sym)) return -1;
  if (key.sym == SDLK_KP_ENTER) return '\r';
  int special = special_code(key);
  if (special >= 0) return special;
  // SDL's codes of keys that stand for an ASCII character are that character.
  if (key.sym <= 0 || key.sym > 0x7F) return key_special;
  if (key.sym >= 'a' && key.sym <= 'z') {
    if (key.mod & KMOD_CTRL) return key.sym - 'a' + 1;
    bool upper = ((key.mod & KMOD_SHIFT) != 0) != ((key.mod & KMOD_CAPS) != 0);
    return upper ? key.sym - 'a' + 'A' : key.sym;
  }
  return key.sym;
}
