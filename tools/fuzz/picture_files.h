#pragma once
// BMP and PNG files as the fuzz targets of the put-back readers make them:
// chunks with their checksums, indexed and colour pictures, the converter's
// own BMP form and an editor's.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "put/picture_file.h"
#include "stream/le_bytes.h"

namespace picture_files {

using bytes = std::vector<uint8_t>;

inline uint32_t read_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline void write_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Every whole chunk of a PNG gets the checksum of its type and data.
inline void fix_checksums(bytes& file) {
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = read_be32(&file[at]);
    if (length > file.size() - at - 12) break;
    const uLong crc = crc32(0, &file[at + 4], static_cast<uInt>(length + 4));
    write_be32(&file[at + 8 + length], static_cast<uint32_t>(crc));
    at += 12 + length;
  }
}

inline void append_chunk(bytes& file, const char* type, const uint8_t* data, size_t size) {
  const size_t at = file.size();
  file.resize(at + 12 + size);
  write_be32(&file[at], static_cast<uint32_t>(size));
  std::memcpy(&file[at + 4], type, 4);
  if (size) std::memcpy(&file[at + 8], data, size);
  write_be32(&file[at + 8 + size], static_cast<uint32_t>(crc32(0, &file[at + 4], static_cast<uInt>(size + 4))));
}

// `rows` (filter bytes included) compressed into an IDAT chunk.
inline void append_rows(bytes& file, const bytes& rows) {
  bytes packed(compressBound(static_cast<uLong>(rows.size())));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 1) != Z_OK) std::abort();
  append_chunk(file, "IDAT", packed.data(), packed_size);
}

inline bytes png_start(int width, int height, int depth, int colour_type) {
  bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t ihdr[13] = {};
  write_be32(ihdr, static_cast<uint32_t>(width));
  write_be32(ihdr + 4, static_cast<uint32_t>(height));
  ihdr[8] = static_cast<uint8_t>(depth);
  ihdr[9] = static_cast<uint8_t>(colour_type);
  append_chunk(file, "IHDR", ihdr, sizeof ihdr);
  return file;
}

// `picture` as a PNG: 8-bit indexed with its palette (and a tRNS chunk of
// the entries' alpha where any is not opaque), or RGBA.
inline bytes make_png(const picture_file& picture) {
  bytes file = png_start(picture.width, picture.height, 8, picture.indexed ? 3 : 6);
  if (picture.indexed) {
    bytes plte, trns;
    bool alpha = false;
    for (const rgba& c : picture.table) {
      plte.insert(plte.end(), {c.r, c.g, c.b});
      trns.push_back(c.a);
      alpha = alpha || c.a != 255;
    }
    append_chunk(file, "PLTE", plte.data(), plte.size());
    if (alpha) append_chunk(file, "tRNS", trns.data(), trns.size());
  }
  bytes rows;
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), picture.row(y), picture.row(y) + picture.row_bytes());
  }
  append_rows(file, rows);
  append_chunk(file, "IEND", nullptr, 0);
  return file;
}

// `picture` as a bottom-up BMP with a 40-byte header: indexed at `bits` (4
// or 8), or colour at 24 bits, or at 16 bits (5 each, masks after a 56-byte
// header, alpha in the top bit).
inline bytes make_bmp(const picture_file& picture, int bits) {
  const bool sixteen = !picture.indexed && bits == 16;
  const uint32_t header = sixteen ? 56 : 40;
  const size_t entries = picture.indexed ? (bits == 4 ? 16 : 256) : 0;
  const size_t stride = (static_cast<size_t>(picture.width) * static_cast<size_t>(bits) + 31) / 32 * 4;
  const size_t pixels_at = 14 + header + entries * 4;
  bytes b(pixels_at + stride * static_cast<size_t>(picture.height), 0);
  b[0] = 'B';
  b[1] = 'M';
  write_le32(&b[2], static_cast<uint32_t>(b.size()));
  write_le32(&b[10], static_cast<uint32_t>(pixels_at));
  write_le32(&b[14], header);
  write_le32(&b[18], static_cast<uint32_t>(picture.width));
  write_le32(&b[22], static_cast<uint32_t>(picture.height));
  write_le16(&b[26], 1);
  write_le16(&b[28], static_cast<uint16_t>(bits));
  if (sixteen) {
    write_le32(&b[30], 3);
    const uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0x8000};
    for (int i = 0; i < 4; ++i) write_le32(&b[54 + 4 * i], masks[i]);
  }
  for (size_t i = 0; i < entries && i < picture.table.size(); ++i) {
    b[54 + 4 * i] = picture.table[i].b;
    b[54 + 4 * i + 1] = picture.table[i].g;
    b[54 + 4 * i + 2] = picture.table[i].r;
  }
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = &b[pixels_at + static_cast<size_t>(picture.height - 1 - y) * stride];
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.row(y) + static_cast<size_t>(x) * static_cast<size_t>(picture.pixel_bytes());
      if (picture.indexed && bits == 4) {
        row[x / 2] |= static_cast<uint8_t>(x % 2 ? p[0] & 15 : p[0] << 4);
      } else if (picture.indexed) {
        row[x] = p[0];
      } else if (sixteen) {
        const unsigned v = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3 | (p[3] ? 0x8000 : 0);
        write_le16(row + 2 * x, static_cast<uint16_t>(v));
      } else {
        row[3 * x] = p[2];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = p[0];
      }
    }
  }
  return b;
}

}  // namespace picture_files
