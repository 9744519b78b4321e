#pragma once
#include <cstdint>
#include <cstdio>

#include "output/palette.h"

// Reads `n` (at most 256) PlayStation colours from the stream into palette
// entries 0 .. n-1 (the rest unchanged) and loads the palette on the screen.
// The stream moves n * 2 bytes on; colours the archive does not hold are black.
void read_clut(FILE* stream, int n);

// One 15-bit PlayStation colour (bit 15 not read) as a palette entry: each
// 5-bit channel v becomes v * 255 / 31, truncated.
void clut_colour_to_entry(uint16_t colour, uint8_t entry[4]);
