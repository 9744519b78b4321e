#include "globals/palette.h"

#include <cstring>

uint8_t palette[256 * 4];

void palette_reset() { std::memset(palette, 0, sizeof palette); }
