#pragma once
#include <cstdint>
#include <span>

#include "put/picture_file.h"
#include "put/picture_size.h"
#include "put/put_status.h"

// True when `file` starts with the PNG signature.
bool looks_like_png(std::span<const uint8_t> file);

// Reads the PNG file held in `file` into `out`, through libpng: indexed
// files (1, 2, 4 or 8 bits) keep their palette and indexes, with a tRNS
// chunk's alpha; grey, grey with alpha, RGB and RGBA read as colour, grey
// widened exactly to RGB, 16-bit channels cut to their top 8 bits (exact for
// a file that came from 8 bits), a tRNS colour made transparent. Before
// libpng reads anything, every chunk's length is checked against the bytes
// that follow it; no chunk the picture does not need (text, profiles, ...)
// is kept. A file not of `wanted`'s size, and a truncated or corrupt file,
// are refused with the reason (`out` left empty).
put_status read_png(std::span<const uint8_t> file, const picture_size& wanted, picture_file& out);
