#pragma once
#include <cstdint>

// Size of the area the previous picture covered (width, height in screen lines).
extern int16_t prev_width;
extern int16_t prev_height;

// Draws `count` rows of one-byte pixels, `width` bytes apart, at (x, y).
void draw_rows(int x, int y, int width, int count, const uint8_t* pixels);

// Sends the whole palette to the screen; nothing without a screen.
void load_palette();

// Clears what the previous picture left that the new w x h one will not cover,
// and remembers the new size.
void clear_previous(int w, int h);

// Fills a box with one colour index.
void fill_box(int x, int y, int width, int height, int colour);

// Test seam: back to the start size 640 x 512.
void draw_reset();
