#pragma once
#include <cstdint>

// The run's colour table: 256 entries of blue, green, red, 0. All zero at
// start; holds the colours of the table read last. BMP files take their
// colour tables from it and the screen's palette is loaded from it.
extern uint8_t palette[256 * 4];

// Clears the palette to its start value.
void palette_reset();
