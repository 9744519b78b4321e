#pragma once
// Picture files for the tests of this folder, built byte by byte: BMP files
// of any header, depth, bit fields and row order, and the pictures they
// should read as.

#include <bit>
#include <cstdint>
#include <vector>

#include "put/picture_file.h"
#include "put/ps_colour.h"
#include "stream/le_bytes.h"

namespace put_test {

using bytes = std::vector<uint8_t>;

// A width x height picture of `entries` colours (indexed) or the same
// colours per pixel (colour, opaque); every pixel differs from its
// neighbours. `five_bits`: colours that 5 bits a channel hold exactly.
inline picture_file sample_picture(int width, int height, bool indexed, int entries = 16, bool five_bits = false) {
  picture_file p;
  p.width = width;
  p.height = height;
  p.indexed = indexed;
  std::vector<rgba> colours;
  for (int i = 0; i < entries; ++i) {
    rgba c{static_cast<uint8_t>(i * 16 + 3), static_cast<uint8_t>(255 - i * 9), static_cast<uint8_t>(i * 37), 255};
    if (five_bits) c = rgba{widen_5bit(i % 32), widen_5bit(31 - i % 32), widen_5bit(i * 7 % 32), 255};
    colours.push_back(c);
  }
  if (indexed) p.table = colours;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int index = (x + 3 * y) % entries;
      if (indexed) {
        p.pixels.push_back(static_cast<uint8_t>(index));
      } else {
        const rgba& c = colours[static_cast<size_t>(index)];
        p.pixels.insert(p.pixels.end(), {c.r, c.g, c.b, c.a});
      }
    }
  return p;
}

struct bmp_shape {
  uint32_t header = 40;  // info header size
  int bits = 8;          // 1, 4, 8 (indexed), 16, 24, 32 (colour)
  bool top_down = false;
  uint32_t compression = 0;
  uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};  // red, green, blue, alpha
  uint32_t colours_used = 0;  // as stored; 0 writes the whole table
};

// A channel of 8 bits as a mask of its width holds it, as an editor writes
// it: 5 bits narrowed exactly, 6 bits the 5 with their top bit repeated.
inline uint32_t channel_bits(uint8_t c, uint32_t mask) {
  if (mask == 0) return 0;
  const int width = std::popcount(mask);
  uint32_t v = c;
  if (width == 5) v = narrow_to_5bit(c);
  if (width == 6) v = static_cast<uint32_t>(narrow_to_5bit(c)) << 1 | narrow_to_5bit(c) >> 4;
  if (width == 1) v = c ? 1 : 0;
  return v << std::countr_zero(mask) & mask;
}

// The BMP file of `picture` as `shape` says; pixels not of the file's depth
// are as indexes or colours of the picture's colours. 16- and 32-bit pixels
// follow the masks (16 bits without bit fields: 5 bits each).
inline bytes make_bmp(const picture_file& picture, const bmp_shape& shape) {
  const size_t table_entries = shape.bits <= 8 ? (shape.colours_used ? shape.colours_used : 1u << shape.bits) : 0;
  const size_t masks_after = shape.header == 40 && (shape.compression == 3 || shape.compression == 6)
                                 ? (shape.compression == 6 ? 16 : 12)
                                 : 0;
  const size_t table_at = 14 + shape.header + masks_after;
  const size_t pixels_at = table_at + table_entries * 4;
  const size_t stride = (static_cast<size_t>(picture.width) * shape.bits + 31) / 32 * 4;
  bytes b(pixels_at + stride * static_cast<size_t>(picture.height), 0);
  b[0] = 'B';
  b[1] = 'M';
  write_le32(&b[2], static_cast<uint32_t>(b.size()));
  write_le32(&b[10], static_cast<uint32_t>(pixels_at));
  write_le32(&b[14], shape.header);
  write_le32(&b[18], static_cast<uint32_t>(picture.width));
  write_le32(&b[22], static_cast<uint32_t>(shape.top_down ? -picture.height : picture.height));
  write_le16(&b[26], 1);
  write_le16(&b[28], static_cast<uint16_t>(shape.bits));
  write_le32(&b[30], shape.compression);
  write_le32(&b[34], static_cast<uint32_t>(stride * static_cast<size_t>(picture.height)));
  write_le32(&b[46], shape.colours_used);
  const size_t mask_words = shape.header > 40 ? std::min<size_t>((shape.header - 40) / 4, 4) : masks_after / 4;
  for (size_t i = 0; i < mask_words; ++i) write_le32(&b[54 + 4 * i], shape.masks[i]);
  for (size_t i = 0; i < table_entries && i < picture.table.size(); ++i) {
    b[table_at + 4 * i] = picture.table[i].b;
    b[table_at + 4 * i + 1] = picture.table[i].g;
    b[table_at + 4 * i + 2] = picture.table[i].r;
  }
  const bool bit_fields = shape.compression == 3 || shape.compression == 6;
  const uint32_t red = bit_fields ? shape.masks[0] : shape.bits == 16 ? 0x7C00 : 0x00FF0000;
  const uint32_t green = bit_fields ? shape.masks[1] : shape.bits == 16 ? 0x03E0 : 0x0000FF00;
  const uint32_t blue = bit_fields ? shape.masks[2] : shape.bits == 16 ? 0x001F : 0x000000FF;
  const uint32_t alpha = bit_fields ? shape.masks[3] : shape.bits == 32 ? 0xFF000000 : 0;
  for (int y = 0; y < picture.height; ++y) {
    const int stored_row = shape.top_down ? y : picture.height - 1 - y;
    uint8_t* row = &b[pixels_at + static_cast<size_t>(stored_row) * stride];
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.row(y) + static_cast<size_t>(x) * picture.pixel_bytes();
      if (shape.bits <= 8) {
        const int per_byte = 8 / shape.bits;
        const int place = per_byte - 1 - x % per_byte;
        row[x / per_byte] |= static_cast<uint8_t>(p[0] << (place * shape.bits));
        continue;
      }
      const rgba c = picture.colour_at(x, y);
      const uint32_t pixel = channel_bits(c.r, red) | channel_bits(c.g, green) | channel_bits(c.b, blue) |
                             channel_bits(c.a, alpha);
      uint8_t* q = row + static_cast<size_t>(x) * static_cast<size_t>(shape.bits / 8);
      for (int k = 0; k < shape.bits / 8; ++k) q[k] = static_cast<uint8_t>(pixel >> (8 * k));
    }
  }
  return b;
}

}  // namespace put_test
