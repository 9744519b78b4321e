#include "archive/clut.h"

#include <cstring>

uint8_t palette[256 * 4];

// Placeholder until the colour tables land.
void read_clut(FILE*, int) {}

void palette_reset() { std::memset(palette, 0, sizeof palette); }
