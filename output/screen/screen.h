#pragma once
#include <cstdint>

#include "context/run_context.h"

// Finding, entering and leaving the 256-colour screen.

// Finds a 256-colour screen, the board first, then the built-in mode, and
// enters it: 2 board, 1 built-in mode, 0 none (nothing to undo then). What
// restore needs is kept in `screen`. The machine is looked for through the
// presenter `shows`, which it opens; *opened says how that came out.
int16_t screen_setup(screen_state* screen, presenter& shows, open_result* opened);

// Gives the machine its own screen back according to `display_mode`;
// nothing unless it is 1 or 2.
void screen_restore(int16_t display_mode, const screen_state& screen);

// Board mode only: the monitor shows the board's picture (1).
void show_board_screen(int16_t display_mode, int16_t on);

// Every palette register of the built-in mode scaled to `percent` (at most
// 128), truncated.
void dim_palette(int16_t percent);
