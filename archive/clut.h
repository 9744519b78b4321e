#pragma once
#include <cstdint>
#include <cstdio>

#include "stream/cache_stream.h"

// One 15-bit PlayStation colour (bit 15 not read) as a palette entry: blue,
// green, red, 0, each 5-bit channel widened to 8 bits, truncated.
void clut_colour_to_entry(uint16_t colour, uint8_t entry[4]);

// Reads `n` (at most 256) PlayStation colours at offset `at` of the stream
// into entries 0 .. n-1 of `palette` (the rest unchanged). Colours the archive
// does not hold are black. The stream is left just past the table.
void read_colour_table(cache_stream& via, FILE* stream, int64_t at, int n, uint8_t* palette);
