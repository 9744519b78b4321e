#include "platform/present/png_chunks.h"

#include <libdeflate.h>

#include <cstring>

void png_put_be32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

uint8_t* png_close_chunk(uint8_t* at, const char type[4], size_t length) {
  png_put_be32(at, static_cast<uint32_t>(length));
  std::memcpy(at + 4, type, 4);
  png_put_be32(at + 8 + length, libdeflate_crc32(0, at + 4, length + 4));
  return at + png_chunk_overhead + length;
}

void png_header_fields(uint8_t* at, uint32_t width, uint32_t height, uint8_t bits, uint8_t colour_type) {
  png_put_be32(at, width);
  png_put_be32(at + 4, height);
  at[8] = bits;
  at[9] = colour_type;
  at[10] = at[11] = at[12] = 0;
}
