#pragma once
#include <cstdint>
#include <vector>

#include "archive/catalogue.h"

// A picture decoded from its archive: one colour index a pixel and the table
// it is shown in. Every consumer (the picture writers, the screen, the
// comparison of edited files) takes a picture in this form, read once.
struct picture_image {
  int width = 0;                  // in pixels
  int height = 0;                 // in rows as stored (shown and written line-doubled)
  int bits = 8;                   // depth as stored: 4 (indexes below 16) or 8
  std::vector<uint8_t> indexes;   // width x height, top row first
  std::vector<uint16_t> colours;  // its table as stored (16 or 256 PlayStation colours, bit 15 as is)
  std::vector<uint8_t> packed;    // a 4-bit picture's bytes as read, kept for the next read

  const uint8_t* row(int y) const { return indexes.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Reads `picture` of `catalogue` through the catalogue's open stream into
// `image`, as the converter shows it: a 4-bit row's left pixel from the low
// nibble, the last pixel of an odd 4-bit width (which has no nibble) 0, and
// bytes the archive lacks as zero (index 0, and colour 0x0000).
void read_picture_image(const archive_catalogue& catalogue, const catalogue_picture& picture, picture_image* image);

// The indexes that `bytes` (a width x height picture's pixels of `bits` as
// the archive holds them: rows back to back, a 4-bit row's width / 2 bytes)
// give, as read_picture_image gives them, into `indexes` (width x height).
void decode_pixel_bytes(const uint8_t* bytes, int width, int height, int bits, uint8_t* indexes);

// The table's colours widened as the converter writes them: blue, green,
// red, 0 for each, into `entries` (4 bytes a colour).
void widen_picture_table(const picture_image& image, uint8_t* entries);
