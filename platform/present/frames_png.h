#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc98/monitor.h"

// PNG files of monitor frames: 640 x 480, 8 bits a sample, either colour
// indexes with a palette of 256 entries or red, green, blue bytes; rows
// unfiltered, one zlib stream at the fastest level. The frames are
// screenshots taken while the run goes on: speed matters more than size.

constexpr size_t png_indexed_pixels = monitor_width * monitor_height;
constexpr size_t png_rgb_pixels = monitor_frame_bytes;
// Room for any such file: the pixels stored as they are, and the chunks.
constexpr size_t png_file_room = png_rgb_pixels + monitor_height + 64 * 1024;

// One encoder per thread: its compressor and the rows with their filter bytes.
struct png_encoder {
  struct libdeflate_compressor* compressor = nullptr;
  uint8_t rows[png_rgb_pixels + monitor_height];
};

// Makes `e` ready; false when no compressor can be had.
bool png_encoder_start(png_encoder* e);
void png_encoder_stop(png_encoder* e);

// The PNG of `pixels` (indexes when `palette` is given, 256 * 3 bytes, else
// RGB) in `out` (room png_file_room); its length.
size_t png_encode(png_encoder* e, const uint8_t* pixels, const uint8_t* palette, uint8_t* out);
