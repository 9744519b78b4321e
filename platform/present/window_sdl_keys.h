#pragma once
#include <SDL.h>

// The console key code (see key_codes.h) of a key pressed in the window.
// `text` is what the press typed (SDL's text event that came with it), null
// when it typed nothing. A key that types a character gives that character's
// code: ASCII as it is, a half-width katakana its Shift-JIS byte (0xA1-0xDF),
// any other character key_special. A key without text gives its own code
// where it has one in ASCII ([ESC] 27, [Return] 13, [Tab], [BS], [DEL],
// Ctrl with a letter its control code, a character key whose text an input
// method holds back), the arrows, Home, End and the page keys theirs, else
// key_special. -1 for a press that is no key of its
// own: a modifier or lock key alone, as on the machine's keyboard.
int window_key_code(const SDL_Keysym& key, const char* text);
