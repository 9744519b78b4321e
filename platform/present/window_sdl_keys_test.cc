#include "platform/present/window_sdl_keys.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

TEST(WindowKeys, CodesAsTheConsoleGivesThem) {
  struct key_case {
    const char* what;
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;
    int code;
  };
  const key_case cases[] = {
      // Keys that type a character: its code, whatever the key.
      {"s", SDLK_s, KMOD_NONE, "s", 's'},
      {"Shift+s", SDLK_s, KMOD_LSHIFT, "S", 'S'},
      {"Shift+1", SDLK_1, KMOD_LSHIFT, "!", '!'},
      {"space", SDLK_SPACE, KMOD_NONE, " ", ' '},
      {"keypad 7", SDLK_KP_7, KMOD_NUM, "7", '7'},
      {"kana A", SDLK_UNKNOWN, KMOD_NONE, "\xEF\xBD\xB1", 0xB1},          // U+FF71
      {"first katakana", SDLK_UNKNOWN, KMOD_NONE, "\xEF\xBD\xA1", 0xA1},  // U+FF61
      {"last katakana", SDLK_UNKNOWN, KMOD_NONE, "\xEF\xBE\x9F", 0xDF},   // U+FF9F
      {"past the katakana", SDLK_UNKNOWN, KMOD_NONE, "\xEF\xBF\xA0", key_special},
      {"e acute", SDLK_UNKNOWN, KMOD_NONE, "\xC3\xA9", key_special},
      {"hiragana a", SDLK_UNKNOWN, KMOD_NONE, "\xE3\x81\x82", key_special},
      // Keys without text.
      {"Escape", SDLK_ESCAPE, KMOD_NONE, nullptr, key_escape},
      {"Return", SDLK_RETURN, KMOD_NONE, nullptr, '\r'},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, nullptr, '\r'},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, nullptr, 8},
      {"Tab", SDLK_TAB, KMOD_NONE, nullptr, 9},
      {"Delete", SDLK_DELETE, KMOD_NONE, nullptr, 0x7F},
      {"Ctrl+s", SDLK_s, KMOD_LCTRL, nullptr, 19},
      {"Ctrl+Shift+c", SDLK_c, KMOD_RCTRL | KMOD_LSHIFT, nullptr, 3},
      {"Ctrl+[ is not Escape", SDLK_LEFTBRACKET, KMOD_LCTRL, nullptr, '['},
      {"s, text held back", SDLK_s, KMOD_NONE, nullptr, 's'},
      {"Shift+s, text held back", SDLK_s, KMOD_RSHIFT, nullptr, 'S'},
      {"Caps Lock s", SDLK_s, KMOD_CAPS, nullptr, 'S'},
      {"Caps Lock Shift+s", SDLK_s, KMOD_CAPS | KMOD_LSHIFT, nullptr, 's'},
      {"empty text", SDLK_x, KMOD_NONE, "", 'x'},
      {"F1", SDLK_F1, KMOD_NONE, nullptr, key_special},
      {"Left", SDLK_LEFT, KMOD_NONE, nullptr, key_left},
      {"Ctrl+Up", SDLK_UP, KMOD_LCTRL, nullptr, key_up},
      {"Home", SDLK_HOME, KMOD_NONE, nullptr, key_home},
      {"End", SDLK_END, KMOD_NONE, nullptr, key_end},
      {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, nullptr, key_page_down},
      {"Insert", SDLK_INSERT, KMOD_NONE, nullptr, key_special},
      {"unknown key", SDLK_UNKNOWN, KMOD_NONE, nullptr, key_special},
      // Modifiers and locks alone are no key press.
      {"Shift", SDLK_LSHIFT, KMOD_LSHIFT, nullptr, -1},
      {"Ctrl", SDLK_RCTRL, KMOD_RCTRL, nullptr, -1},
      {"AltGr", SDLK_RALT, KMOD_NONE, nullptr, -1},
      {"Super", SDLK_LGUI, KMOD_NONE, nullptr, -1},
      {"Mode switch", SDLK_MODE, KMOD_NONE, nullptr, -1},
      {"Caps Lock", SDLK_CAPSLOCK, KMOD_NONE, nullptr, -1},
      {"Num Lock", SDLK_NUMLOCKCLEAR, KMOD_NONE, nullptr, -1},
  };
  for (const key_case& c : cases) {
    SDL_Keysym key{};
    key.sym = c.sym;
    key.mod = c.mod;
    EXPECT_EQ(window_key_code(key, c.text), c.code) << c.what;
  }
}
