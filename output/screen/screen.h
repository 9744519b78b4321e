#pragma once
#include <cstdint>

// Finding, entering and leaving the 256-colour screen.

// State kept from setup to restore.
extern uint16_t saved_mode_word;  // the extended display mode word to put back
extern int16_t was_256_mode;      // 1: the 256-colour mode was on before setup
extern uint8_t window_save[2560]; // E000h:0000h as setup found it

// Finds a 256-colour screen, the board first, then the built-in mode, and
// enters it: 2 board, 1 built-in mode, 0 none (nothing to undo then).
int16_t screen_setup();

// Gives the machine its own screen back according to display_mode; nothing
// unless it is 1 or 2.
void screen_restore();

// Board mode only: the monitor shows the board's picture (1).
void show_board_screen(int16_t on);

// Every palette register of the built-in mode scaled to `percent` (at most
// 128), truncated.
void dim_palette(int16_t percent);

// Test seam: the kept state back to its start values.
void screen_reset();
