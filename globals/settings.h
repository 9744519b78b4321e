#pragma once
#include <cstdint>

// What display_mode holds.
enum : int16_t {
  display_not_probed = -1,  // before the screen was looked for (and after the usage text)
  display_none = 0,         // no 256-colour screen: a converter run
  display_builtin = 1,      // the PC-9821's built-in 256-colour packed-pixel mode
  display_board = 2,        // the accelerator board
};

// Run settings, fixed after start-up apart from the short clearing of wait_key
// while a picture that the user asked for is being saved.
extern int16_t display_mode;  // one of the display_ values above
extern int16_t wait_key;      // 1: wait for a key after each shown picture
extern int16_t beep_on_wait;  // 1: ring the bell before each wait
extern int16_t convert_only;  // 1: converter mode, every picture saved unseen

// Puts the four settings back to their start values (-1, 1, 1, 0).
void settings_reset();
