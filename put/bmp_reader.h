#pragma once
#include <cstdint>
#include <span>

#include "put/picture_file.h"
#include "put/put_status.h"

// True when `file` starts as a BMP file does ("BM").
bool looks_like_bmp(std::span<const uint8_t> file);

// Reads the BMP file held in `file` into `out`: headers of 40, 108 or 124
// bytes, rows bottom-up or top-down, 4- and 8-bit indexed or 24- and 32-bit
// colour, uncompressed (bit fields only where they are the plain 8-bit red,
// green and blue). Anything else, and a truncated or corrupt file, is refused
// with the reason (`out` left empty); every size is checked against the file
// before anything is allocated.
put_status read_bmp(std::span<const uint8_t> file, picture_file& out);
