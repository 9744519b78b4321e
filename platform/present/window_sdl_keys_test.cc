/*
 * Checks window_key_code against a table of key presses, each with its key, modifiers, typed text
 * and expected code. The SDL_Keysym values are filled in by hand, so neither a window nor SDL's
 * video is needed. The rows run from presses with text, which decides alone, through keys without
 * text and navigation keys to modifiers that give -1.
 */
#include "platform/present/window_sdl_keys.h"

#include <gtest/gtest.h>

#include "platform/host/key_codes.h"

TEST(WindowKeys, CodesAsTheConsoleGivesThem) {
  struct key_case {
    const char* what;
    // SDLK_UNKNOWN stands in rows where the text alone must decide. Without text it is 0, outside
    // the ASCII range the function accepts, and so gives key_special.
    SDL_Keycode sym;
    // Matters only when there is no text. Ctrl is looked at before Shift, so Ctrl+Shift+c is 'c' -
    // 'a' + 1 = 3; Shift and Caps Lock cancel each other, so both together leave a small s.
    Uint16 mod;
    // UTF-8, or null when the press typed nothing; an empty string counts as nothing too, so the
    // key itself then decides.
    const char* text;
    int code;
  };
  // The katakana rows probe both ends of the range: EF BD B1 decodes to U+FF71, which is 0x10 past
  // U+FF61 and gives 0xA1 + 0x10 = 0xB1, while EF BF A0 is U+FFE0, beyond U+FF9F, and gives
  // key_special. Keypad digits count from SDLK_KP_1, so with Num Lock on keypad 9 is '1' + 8 =
  // '9'; keypad 5 stands for no navigation key and gives key_special.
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
      {"Insert", SDLK_INSERT, KMOD_NONE, nullptr, key_special},
      // The navigation keys, whatever the modifiers; the keypad's with Num
      // Lock off, and with it on a digit whose text is held back.
      {"Up", SDLK_UP, KMOD_NONE, nullptr, key_up},
      {"Down", SDLK_DOWN, KMOD_NONE, nullptr, key_down},
      {"Right", SDLK_RIGHT, KMOD_NONE, nullptr, key_right},
      {"Left", SDLK_LEFT, KMOD_NONE, nullptr, key_left},
      {"Shift+Left", SDLK_LEFT, KMOD_LSHIFT, nullptr, key_left},
      {"Home", SDLK_HOME, KMOD_NONE, nullptr, key_home},
      {"End", SDLK_END, KMOD_NONE, nullptr, key_end},
      {"Page Up", SDLK_PAGEUP, KMOD_NONE, nullptr, key_page_up},
      {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, nullptr, key_page_down},
      {"keypad Up", SDLK_KP_8, KMOD_NONE, nullptr, key_up},
      {"keypad Down", SDLK_KP_2, KMOD_NONE, nullptr, key_down},
      {"keypad Right", SDLK_KP_6, KMOD_NONE, nullptr, key_right},
      {"keypad Left", SDLK_KP_4, KMOD_NONE, nullptr, key_left},
      {"keypad Home", SDLK_KP_7, KMOD_NONE, nullptr, key_home},
      {"keypad End", SDLK_KP_1, KMOD_NONE, nullptr, key_end},
      {"keypad Page Up", SDLK_KP_9, KMOD_NONE, nullptr, key_page_up},
      {"keypad Page Down", SDLK_KP_3, KMOD_NONE, nullptr, key_page_down},
      {"keypad 5 (Begin)", SDLK_KP_5, KMOD_NONE, nullptr, key_special},
      {"keypad 1, text held back", SDLK_KP_1, KMOD_NUM, nullptr, '1'},
      {"keypad 9, text held back", SDLK_KP_9, KMOD_NUM, nullptr, '9'},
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
    // Zeroed first, so the fields a row does not set hold no leftovers; the function reads only
    // sym and mod.
    SDL_Keysym key{};
    key.sym = c.sym;
    key.mod = c.mod;
    // EXPECT_EQ carries on after a mismatch, so one run reports every failing row, each by its
    // name.
    EXPECT_EQ(window_key_code(key, c.text), c.code) << c.what;
  }
}
