#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/gen/gen_bytes.h"

// Pictures a person can recognise, so that a wrong offset, table or cut shows
// at a glance: a frame along the edges, the picture's label (the archive and
// its number) in large letters, and along the bottom a bar for every entry of
// the colour table, from the first to the last.
//
// Colour tables: entry 0 is the dark ground, 1 the label's white, 2 the
// frame's colour and the rest a ring of hues; each table turns the ring and
// the frame's colour by its own `hue` (0-359), so that two tables of one
// picture look different. Bit 15 of an entry is random: nothing reads it.

// Writes a table of `colours` entries (16 or 256) as little-endian 15-bit
// colours at `at`.
void gen_write_clut(uint8_t* at, int colours, int hue, gen_rng& rng);

// Draws the picture: `width` x `height` pixels of `bits` (4 or 8; a 4-bit
// byte holds its left pixel in the low nibble), rows `row_bytes` apart.
// `label` is upper-case letters and digits; it is left out where it does not
// fit, and so are the bars and the frame of a picture too small for them.
void gen_draw_picture(uint8_t* pixels, int width, int height, int bits, size_t row_bytes, const char* label);

// The label of picture file `name` ("BG0a.bmp" gives "BG0A").
void gen_label_of(const char* name, char* label, size_t cap);
