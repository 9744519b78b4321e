#pragma once
#include <cstdint>
#include <span>

#include "put/picture_file.h"
#include "put/picture_size.h"
#include "put/put_status.h"

// True when `file` starts as a BMP file does ("BM").
bool looks_like_bmp(std::span<const uint8_t> file);

// Reads the BMP file held in `file` into `out`: headers of 40, 52, 56, 108
// or 124 bytes, rows bottom-up or top-down, 1-, 4- and 8-bit indexed or 16-,
// 24- and 32-bit colour, uncompressed. 16- and 32-bit pixels may be given by
// bit fields (5 to 8 bits a channel and an alpha mask: 5-bit channels widen
// as the converter widens them, a sixth bit is dropped); without them, 16
// bits are 5 each of red, green and blue, and 32 bits hold no alpha.
// Anything else (RLE, bit fields of other depths), a file that is not of
// `wanted`'s size, and a truncated or corrupt file are refused with the
// reason (`out` left empty); every size is checked against the file before
// anything is allocated.
put_status read_bmp(std::span<const uint8_t> file, const picture_size& wanted, picture_file& out);
