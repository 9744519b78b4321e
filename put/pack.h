#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// Index pixels and colour tables in the byte forms an archive holds them in.
// A row of a 4-bit picture is width / 2 bytes, two pixels a byte with the
// left pixel in the low nibble; the last pixel of an odd width has no byte
// (the converter shows it as index 0). A row of an 8-bit picture is one byte
// a pixel. Rows follow one another, top row first.

// Bytes of the pixels of a width x height picture of `bits` (4 or 8) bits.
size_t packed_pixel_bytes(int width, int height, int bits);

// Packs width x height indexes (top row first) into `out`, which has
// packed_pixel_bytes of room. A 4-bit picture's indexes must be below 16.
void pack_indexes(std::span<const uint8_t> indexes, int width, int height, int bits, std::span<uint8_t> out);

// The converse: the indexes that `bytes` (packed_pixel_bytes of them) hold,
// as the converter reads them, into `out` (width x height).
void unpack_indexes(std::span<const uint8_t> bytes, int width, int height, int bits, std::span<uint8_t> out);

// A table of 16-bit colours as little-endian words, into `out` (twice the
// table's length), and back.
void pack_table(std::span<const uint16_t> table, std::span<uint8_t> out);
void unpack_table(std::span<const uint8_t> bytes, std::span<uint16_t> out);
