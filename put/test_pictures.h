#pragma once
// Picture files for the tests of this folder, built byte by byte: BMP files
// of any header, depth and row order, and the pictures they should read as.

#include <cstdint>
#include <vector>

#include "put/picture_file.h"
#include "stream/le_bytes.h"

namespace put_test {

using bytes = std::vector<uint8_t>;

// A width x height picture of `entries` colours (indexed) or the same
// colours per pixel (colour); every pixel differs from its neighbours.
inline picture_file sample_picture(int width, int height, bool indexed, int entries = 16) {
  picture_file p;
  p.width = width;
  p.height = height;
  p.indexed = indexed;
  std::vector<rgb> colours;
  for (int i = 0; i < entries; ++i)
    colours.push_back(rgb{static_cast<uint8_t>(i * 16 + 3), static_cast<uint8_t>(255 - i * 9), static_cast<uint8_t>(i * 37)});
  if (indexed) p.table = colours;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int index = (x + 3 * y) % entries;
      if (indexed) {
        p.pixels.push_back(static_cast<uint8_t>(index));
      } else {
        p.pixels.push_back(colours[index].r);
        p.pixels.push_back(colours[index].g);
        p.pixels.push_back(colours[index].b);
      }
    }
  return p;
}

struct bmp_shape {
  uint32_t header = 40;  // info header size
  int bits = 8;          // 4, 8 (indexed), 24, 32 (colour)
  bool top_down = false;
  uint32_t compression = 0;
  uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};  // red, green, blue, alpha
  uint32_t colours_used = 0;  // as stored; 0 writes the whole table
};

// The BMP file of `picture` as `shape` says; pixels not of the file's depth
// are as 4-bit or 8-bit indexes or 24/32-bit colours of picture's colours.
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
  if (shape.header > 40 || masks_after)
    for (int i = 0; i < (shape.header > 40 ? 4 : static_cast<int>(masks_after / 4)); ++i) write_le32(&b[54 + 4 * i], shape.masks[i]);
  for (size_t i = 0; i < table_entries && i < picture.table.size(); ++i) {
    b[table_at + 4 * i] = picture.table[i].b;
    b[table_at + 4 * i + 1] = picture.table[i].g;
    b[table_at + 4 * i + 2] = picture.table[i].r;
  }
  for (int y = 0; y < picture.height; ++y) {
    const int stored_row = shape.top_down ? y : picture.height - 1 - y;
    uint8_t* row = &b[pixels_at + static_cast<size_t>(stored_row) * stride];
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.row(y) + static_cast<size_t>(x) * picture.pixel_bytes();
      if (shape.bits == 4) {
        row[x / 2] |= static_cast<uint8_t>(x % 2 ? p[0] : p[0] << 4);
      } else if (shape.bits == 8) {
        row[x] = p[0];
      } else {
        const rgb c = picture.colour_at(x, y);
        uint8_t* q = row + static_cast<size_t>(x) * (shape.bits / 8);
        q[0] = c.b;
        q[1] = c.g;
        q[2] = c.r;
        if (shape.bits == 32) q[3] = 0xFF;
      }
    }
  }
  return b;
}

}  // namespace put_test
