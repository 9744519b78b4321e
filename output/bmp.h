#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The 54-byte header of an empty 8-bit BMP; write_bmp_header fills in a copy.
extern const uint8_t bmp_header_template[54];

// Row stride in bytes of a BMP row of `width` pixels: 4-bit and 8-bit.
constexpr int32_t bmp_stride_4bpp(int32_t width) { return (width + 7) / 8 * 4; }
constexpr int32_t bmp_stride_8bpp(int32_t width) { return (width + 3) / 4 * 4; }

// Writes the BMP header for a `width` x `height` picture of `colours` (16 or
// 256) colours, then that many entries of `palette` (blue, green, red, 0
// each). False, with errno set, when a write falls short.
bool write_bmp_header(FILE* out, int width, int height, int colours, const uint8_t* palette);
