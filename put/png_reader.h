#pragma once
#include <cstdint>
#include <span>

#include "put/picture_file.h"
#include "put/put_status.h"

// True when `file` starts with the PNG signature.
bool looks_like_png(std::span<const uint8_t> file);

// Reads the PNG file held in `file` into `out`, through libpng: indexed
// files (1, 2, 4 or 8 bits) keep their palette and indexes; grey (1 to 8
// bits), grey with alpha, RGB and RGBA at 8 bits a channel read as colour,
// grey widened exactly to RGB and alpha left out. 16-bit channels, and a
// truncated or corrupt file, are refused with the reason (`out` left empty).
put_status read_png(std::span<const uint8_t> file, picture_file& out);
