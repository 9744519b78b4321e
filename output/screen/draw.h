#pragma once
#include <cstdint>

// Everything that reaches the 256-colour screen after setup: rows, boxes, the
// clearing of what the previous picture left, and the palette. Each operation
// acts on the built-in mode or the board as display_mode says, and does
// nothing on any other (clear_previous still remembers the size).

// The screen point on which every line-doubled picture is centred.
constexpr int picture_centre_x = 320;
constexpr int picture_centre_y = 224;

// Size of the area the previous picture covered (width, height in screen
// lines); 640 x 512 before the first.
extern int16_t prev_width;
extern int16_t prev_height;

// Draws `count` rows of one-byte pixels, `width` bytes apart, at (x, y).
void draw_rows(int x, int y, int width, int count, const uint8_t* pixels);

// Sends all 256 palette entries to the screen.
void load_palette();

// Clears what the previous picture left that the new w x h one (h in screen
// lines) will not cover, and remembers the new size.
void clear_previous(int w, int h);

// Fills a box with one colour index.
void fill_box(int x, int y, int width, int height, int colour);

// Test seam: back to the start size 640 x 512.
void draw_reset();
