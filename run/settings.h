#pragma once
#include <cstdint>

// Run settings, fixed after start-up apart from the short clearing of wait_key
// while a picture that the user asked for is being saved.
extern int16_t display_mode;  // -1 not probed, 0 no screen, 1 built-in 256-colour, 2 board
extern int16_t wait_key;      // 1: wait for a key after each shown picture
extern int16_t beep_on_wait;  // 1: ring the bell before each wait
extern int16_t convert_only;  // 1: converter mode, every picture saved unseen

// Puts the four settings back to their start values (-1, 1, 1, 0).
void settings_reset();
