#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc98/monitor.h"

// PNG files of monitor frames: 640 x 480, 8 bits a sample, either colour
// indexes with a palette of 256 entries or red, green, blue bytes; rows
// unfiltered, one zlib stream at the fastest level. The frames are
// screenshots taken while the run goes on: speed matters more than size.

// The rows as the file holds them before compression: each its filter byte
// (0, none) and then its pixels. A frame is kept so, ready to encode.
constexpr size_t png_indexed_row = 1 + monitor_width;
constexpr size_t png_rgb_row = 1 + 3 * monitor_width;
constexpr size_t png_indexed_rows_bytes = png_indexed_row * monitor_height;
constexpr size_t png_rgb_rows_bytes = png_rgb_row * monitor_height;
// Room for any such file: the pixels stored as they are, and the chunks.
constexpr size_t png_file_room = png_rgb_rows_bytes + 64 * 1024;

// One encoder per thread: its compressor.
struct png_encoder {
  struct libdeflate_compressor* compressor = nullptr;
};

// Makes `e` ready; false when no compressor can be had.
bool png_encoder_start(png_encoder* e);
void png_encoder_stop(png_encoder* e);

// RGB pixels (640 x 480, rows from the top) laid out as rows (room
// png_rgb_rows_bytes).
void png_rgb_rows(const uint8_t rgb[monitor_frame_bytes], uint8_t* rows);

// The PNG of `rows` (indexes when `palette` is given, 256 * 3 bytes, else
// RGB) in `out` (room png_file_room); its length.
size_t png_encode(png_encoder* e, const uint8_t* rows, const uint8_t* palette, uint8_t* out);
