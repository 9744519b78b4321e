#pragma once
#include <cstdint>

#include "context/run_context.h"

// Everything that reaches the 256-colour screen after setup: rows, boxes, the
// clearing of what the previous picture left, and the palette. Each operation
// acts on the built-in mode or the board as `display_mode` says, and does
// nothing on any other (clear_previous still remembers the size).

// The screen point on which every line-doubled picture is centred.
constexpr int picture_centre_x = 320;
constexpr int picture_centre_y = 224;

// Draws `count` rows of one-byte pixels, `width` bytes apart, at (x, y).
void draw_rows(int16_t display_mode, int x, int y, int width, int count, const uint8_t* pixels);

// Sends all 256 entries of `palette` (blue, green, red, 0 each) to the screen.
void load_palette(int16_t display_mode, const uint8_t* palette);

// Clears what the previous picture left that the new w x h one (h in screen
// lines) will not cover, and remembers the new size in `screen`.
void clear_previous(int16_t display_mode, screen_state* screen, int w, int h);

// Fills a box with one colour index.
void fill_box(int16_t display_mode, int x, int y, int width, int height, int colour);
