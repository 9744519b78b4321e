#pragma once
// For viewer_fuzz: a paused screen taken as the frames presenter takes it
// (the monitor's indexed picture, or its RGB one where it has none), encoded
// to a PNG in memory, read back and compared: the file's chunks whole (CRCs,
// the header's size and colour type, the palette) and its rows exactly the
// rows encoded; and, where asked (the first pause of an input: painting the
// RGB picture is what costs), the indexes through the palette exactly the
// monitor's RGB picture.

#include <libdeflate.h>

#include <cstring>

#include "platform/pc98/monitor.h"
#include "platform/present/frames_png.h"

namespace frame_check {

struct frame_room {
  uint8_t rgb[monitor_frame_bytes];
  uint8_t rows[png_rgb_rows_bytes];
  uint8_t palette[256 * 3];
  uint8_t file[png_file_room];
  uint8_t decoded[png_rgb_rows_bytes];
};
inline frame_room room;
inline png_encoder encoder;
inline libdeflate_decompressor* inflater = nullptr;

inline uint32_t be32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

// The next chunk at `*at` (of the file's `end`): its type and data, its CRC
// checked. Null where the file ends or the chunk is not whole.
inline const uint8_t* next_chunk(const uint8_t** at, const uint8_t* end, char type[5], uint32_t* length) {
  if (end - *at < 12) return nullptr;
  *length = be32(*at);
  if (*length > static_cast<size_t>(end - *at) - 12) return nullptr;
  std::memcpy(type, *at + 4, 4);
  type[4] = 0;
  const uint8_t* data = *at + 8;
  if (be32(data + *length) != libdeflate_crc32(0, *at + 4, *length + 4)) return nullptr;
  *at = data + *length + 4;
  return data;
}

// Whether the indexed rows through the palette give the RGB picture. Its
// loop compares counters, not input, in bounds it sets itself: neither
// traced for the fuzzer nor checked access by access.
#if defined(__clang__)
#define FRAME_CHECK_PLAIN_LOOP __attribute__((no_sanitize("coverage", "address")))
#else
#define FRAME_CHECK_PLAIN_LOOP __attribute__((no_sanitize("address")))
#endif
FRAME_CHECK_PLAIN_LOOP inline bool indexes_give_picture(const uint8_t* rows, const uint8_t* palette,
                                                                         const uint8_t* rgb) {
  for (int y = 0; y < monitor_height; ++y) {
    const uint8_t* row = rows + y * png_indexed_row;
    if (row[0] != 0) return false;
    for (int x = 0; x < monitor_width; ++x, rgb += 3) {
      const uint8_t* entry = palette + 3 * row[1 + x];
      if ((entry[0] ^ rgb[0]) | (entry[1] ^ rgb[1]) | (entry[2] ^ rgb[2])) return false;
    }
  }
  return true;
}

// Null when the frame of the screen now reads back as the screen; else what
// went wrong. `against_rgb`: the indexed picture is also held against the
// RGB one.
inline const char* check_screen(bool against_rgb) {
  if (!encoder.compressor && !png_encoder_start(&encoder)) return "no compressor";
  if (!inflater && !(inflater = libdeflate_alloc_decompressor())) return "no decompressor";
  frame_room& r = room;
  const bool indexed = monitor_indexed(r.rows + 1, r.palette, png_indexed_row);
  if (indexed) {
    for (int y = 0; y < monitor_height; ++y) r.rows[y * png_indexed_row] = 0;
  } else {
    monitor_frame(r.rgb);
    png_rgb_rows(r.rgb, r.rows);
  }
  const size_t rows_bytes = indexed ? png_indexed_rows_bytes : png_rgb_rows_bytes;
  const size_t size = png_encode(&encoder, r.rows, indexed ? r.palette : nullptr, r.file);

  static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (size < 8 || std::memcmp(r.file, signature, 8) != 0) return "no PNG signature";
  const uint8_t* at = r.file + 8;
  const uint8_t* end = r.file + size;
  const char* const order[] = {"IHDR", indexed ? "PLTE" : "IDAT", indexed ? "IDAT" : "IEND", "IEND"};
  const int chunks = indexed ? 4 : 3;
  for (int i = 0; i < chunks; ++i) {
    char type[5];
    uint32_t length;
    const uint8_t* data = next_chunk(&at, end, type, &length);
    if (!data || std::strcmp(type, order[i]) != 0) return "a chunk missing, cut or out of order";
    if (i == 0 && (length != 13 || be32(data) != monitor_width || be32(data + 4) != monitor_height ||
                   data[8] != 8 || data[9] != (indexed ? 3 : 2)))
      return "the header's size or colour type";
    if (indexed && i == 1 && (length != 256 * 3 || std::memcmp(data, r.palette, length) != 0)) return "the palette";
    if (std::strcmp(type, "IDAT") == 0) {
      size_t out = 0;
      if (libdeflate_zlib_decompress(inflater, data, length, r.decoded, rows_bytes, &out) != LIBDEFLATE_SUCCESS ||
          out != rows_bytes || std::memcmp(r.decoded, r.rows, rows_bytes) != 0)
        return "the rows read back";
    }
  }
  if (at != end) return "bytes after IEND";
  if (!indexed || !against_rgb) return nullptr;
  monitor_frame(r.rgb);
  if (!indexes_give_picture(r.decoded, r.palette, r.rgb)) return "an index whose colour is not the monitor's";
  return nullptr;
}

}  // namespace frame_check
