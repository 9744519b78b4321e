#include "platform/present/frames_png.h"

#include <libdeflate.h>

#include <cstring>

// libdeflate's level 1 is as fast as zlib's without its adler32 cost, and
// makes files of about the same size.
constexpr int compression_level = 1;

static void put_be32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// Fills in the length, type and CRC of the chunk at `at` whose `length` data
// bytes are already in place after its 8-byte head; where the next one goes.
static uint8_t* close_chunk(uint8_t* at, const char type[4], size_t length) {
  put_be32(at, static_cast<uint32_t>(length));
  std::memcpy(at + 4, type, 4);
  put_be32(at + 8 + length, libdeflate_crc32(0, at + 4, length + 4));
  return at + 12 + length;
}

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
  static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  const size_t rows_bytes = palette ? png_indexed_rows_bytes : png_rgb_rows_bytes;
  std::memcpy(out, signature, sizeof signature);
  uint8_t* at = out + sizeof signature;

  uint8_t* head = at + 8;
  put_be32(head, monitor_width);
  put_be32(head + 4, monitor_height);
  head[8] = 8;                 // bits a sample
  head[9] = palette ? 3 : 2;   // colour type: indexes, or red, green, blue
  head[10] = head[11] = head[12] = 0;  // deflate, adaptive filters, no interlace
  at = close_chunk(at, "IHDR", 13);

  if (palette) {
    std::memcpy(at + 8, palette, 256 * 3);
    at = close_chunk(at, "PLTE", 256 * 3);
  }

  const size_t room = png_file_room - static_cast<size_t>(at - out) - 12 - 12;
  const size_t packed = libdeflate_zlib_compress(e->compressor, rows, rows_bytes, at + 8, room);
  at = close_chunk(at, "IDAT", packed);
  at = close_chunk(at, "IEND", 0);
  return static_cast<size_t>(at - out);
}
