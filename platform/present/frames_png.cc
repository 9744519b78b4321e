#include "platform/present/frames_png.h"

#include <libdeflate.h>

#include <cstring>

#include "platform/present/png_chunks.h"

// libdeflate's level 1 is as fast as zlib's without its adler32 cost, and
// makes files of about the same size.
constexpr int compression_level = 1;

// Everything of a file but its compressed rows.
constexpr size_t png_chunks_bytes = 8 + (12 + 13) + (12 + 256 * 3) + 12 + 12;

bool png_encoder_start(png_encoder* e) {
  if (!e->compressor) e->compressor = libdeflate_alloc_compressor(compression_level);
  // The compressor's worst case must fit the room (it does by far).
  return e->compressor &&
         libdeflate_zlib_compress_bound(e->compressor, png_rgb_rows_bytes) + png_chunks_bytes <= png_file_room;
}

void png_encoder_stop(png_encoder* e) {
  libdeflate_free_compressor(e->compressor);
  e->compressor = nullptr;
}

void png_rgb_rows(const uint8_t rgb[monitor_frame_bytes], uint8_t* rows) {
  for (int y = 0; y < monitor_height; ++y) {
    uint8_t* line = rows + y * png_rgb_row;
    line[0] = 0;  // filter: none
    std::memcpy(line + 1, rgb + y * (png_rgb_row - 1), png_rgb_row - 1);
  }
}

size_t png_encode(png_encoder* e, const uint8_t* rows, const uint8_t* palette, uint8_t* out) {
  const size_t rows_bytes = palette ? png_indexed_rows_bytes : png_rgb_rows_bytes;
  std::memcpy(out, png_signature, sizeof png_signature);
  uint8_t* at = out + sizeof png_signature;

  png_header_fields(at + 8, monitor_width, monitor_height, 8, palette ? 3 : 2);
  at = png_close_chunk(at, "IHDR", 13);

  if (palette) {
    std::memcpy(at + 8, palette, 256 * 3);
    at = png_close_chunk(at, "PLTE", 256 * 3);
  }

  const size_t room = png_file_room - static_cast<size_t>(at - out) - 12 - 12;
  const size_t packed = libdeflate_zlib_compress(e->compressor, rows, rows_bytes, at + 8, room);
  at = png_close_chunk(at, "IDAT", packed);
  at = png_close_chunk(at, "IEND", 0);
  return static_cast<size_t>(at - out);
}
