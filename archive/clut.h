#pragma once
#include <cstdint>
#include <cstdio>

#include "globals/palette.h"

// Reads `n` (at most 256) PlayStation colours from the stream into palette
// entries 0 .. n-1 (the rest unchanged) and loads the palette on the screen.
// The stream moves n * 2 bytes on; colours the archive does not hold are black.
void read_clut(FILE* stream, int n);
