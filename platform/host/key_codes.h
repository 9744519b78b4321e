#pragma once

// Key codes as the console input gives them: a character's code (0-255), or
// one of the special keys below, whose codes lie above the byte range.
constexpr int key_escape = 27;  // [ESC]: ends the run at any pause
constexpr int key_special = 0;  // a terminal's or window's key that types no character and is none below

// Special keys that the viewer tells apart, from a terminal's escape
// sequences or the window's keys.
constexpr int key_up = 0x100;
constexpr int key_down = 0x101;
constexpr int key_right = 0x102;
constexpr int key_left = 0x103;
constexpr int key_home = 0x104;
constexpr int key_end = 0x105;
constexpr int key_page_up = 0x106;
constexpr int key_page_down = 0x107;

// Backspace types 0x08 in a window and on DOS, 0x7F on most terminals.
constexpr int key_backspace = 0x08;
constexpr int key_delete_char = 0x7F;
