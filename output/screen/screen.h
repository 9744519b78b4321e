#pragma once
#include <cstdint>

// Finds a 256-colour screen (the board first, then the built-in mode) and
// enters it: 2 board, 1 built-in mode, 0 none.
int16_t screen_setup();

// Gives the machine its own screen back; nothing unless display_mode is 1 or 2.
void screen_restore();

// Board mode only: switches the monitor to the board's picture (1) or back.
void show_board_screen(int16_t on);
