#pragma once
// PNG files for the tests of the PNG reader, written here with zlib, apart
// from the reader's code: any colour type and depth, Adam7 or not, every
// filter type, a tRNS chunk, extra chunks, the image data over several
// chunks.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "put/picture_file.h"

namespace png_test {

using bytes = std::vector<uint8_t>;

constexpr uint8_t grey = 0, rgb_colour = 2, indexed = 3, grey_alpha = 4, rgba_colour = 6;

inline int channels_of(int colour_type) {
  return colour_type == grey_alpha ? 2 : colour_type == rgb_colour ? 3 : colour_type == rgba_colour ? 4 : 1;
}

struct png_form {
  int width = 5;
  int height = 3;
  int colour_type = indexed;
  int depth = 8;
  bool interlaced = false;
  // The filter type of every row, 0 to 4; 5: row y takes y % 5; above 5,
  // that type byte before rows left as they are.
  int filter = 0;
  std::vector<rgb> palette;
  // One sample a byte (two, high byte first, at 16 bits), rows top first;
  // none: an empty IDAT chunk.
  bytes samples;
  // A tRNS chunk: entry 0 transparent and entry 1 half so, or the grey or
  // RGB colour `key` transparent (at the form's depth).
  bool transparency = false;
  uint16_t key = 0;
  std::vector<std::pair<const char*, bytes>> extra_chunks;  // written before the image data
  int image_chunks = 1;  // the image data split over this many IDAT chunks
};

inline void append32(bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk with its length and checksum.
inline void append_chunk(bytes& file, const char* type, const bytes& data) {
  append32(file, static_cast<uint32_t>(data.size()));
  const size_t body = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  append32(file, static_cast<uint32_t>(crc32(0, file.data() + body, static_cast<uInt>(file.size() - body))));
}

inline bytes signature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

inline bytes ihdr_fields(uint32_t width, uint32_t height, int depth, int colour_type, int interlace) {
  bytes b;
  append32(b, width);
  append32(b, height);
  b.insert(b.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colour_type), 0, 0,
                     static_cast<uint8_t>(interlace)});
  return b;
}

inline int paeth_predictor(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// `row` filtered by `type` against `prior` (the row above, unfiltered), with
// `step` bytes a pixel.
inline bytes filtered(const bytes& row, const bytes& prior, int type, size_t step) {
  bytes out(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= step ? row[i - step] : 0, b = prior[i], c = i >= step ? prior[i - step] : 0;
    const int predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth_predictor(a, b, c) : 0;
    out[i] = static_cast<uint8_t>(row[i] - predicted);
  }
  return out;
}

// The stored row of pixels (x0, y), (x0 + dx, y), ... of the form's samples,
// packed to its depth.
inline bytes stored_row(const png_form& f, int y, int x0, int dx) {
  const int channels = channels_of(f.colour_type);
  const int sample_bytes = f.depth == 16 ? 2 : 1;
  const size_t pixel = static_cast<size_t>(channels * sample_bytes);
  const size_t row = static_cast<size_t>(f.width) * pixel;
  bytes out;
  int bits = 0;
  for (int x = x0; x < f.width; x += dx) {
    const uint8_t* p = &f.samples[static_cast<size_t>(y) * row + static_cast<size_t>(x) * pixel];
    if (f.depth >= 8) {
      out.insert(out.end(), p, p + pixel);
      continue;
    }
    if (bits % 8 == 0) out.push_back(0);
    out.back() = static_cast<uint8_t>(out.back() | (p[0] & ((1 << f.depth) - 1)) << (8 - f.depth - bits % 8));
    bits += f.depth;
  }
  return out;
}

inline bytes image_data(const png_form& f) {
  static const int adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const int whole[1][4] = {{0, 0, 1, 1}};
  const size_t step = static_cast<size_t>(std::max(1, channels_of(f.colour_type) * f.depth / 8));
  bytes rows;
  for (int pass = 0; pass < (f.interlaced ? 7 : 1); ++pass) {
    const int* grid = f.interlaced ? adam7[pass] : whole[0];
    if (grid[0] >= f.width) continue;
    bytes prior;
    for (int y = grid[1], n = 0; y < f.height; y += grid[3], ++n) {
      const bytes row = stored_row(f, y, grid[0], grid[2]);
      if (prior.empty()) prior.assign(row.size(), 0);
      const int type = f.filter == 5 ? n % 5 : f.filter;
      rows.push_back(static_cast<uint8_t>(type));
      const bytes out = filtered(row, prior, type, step);
      rows.insert(rows.end(), out.begin(), out.end());
      prior = row;
    }
  }
  return rows;
}

inline bytes make_png(const png_form& f) {
  bytes file = signature();
  append_chunk(file, "IHDR", ihdr_fields(static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.height), f.depth,
                                         f.colour_type, f.interlaced ? 1 : 0));
  bytes plte;
  for (const rgb& c : f.palette) plte.insert(plte.end(), {c.r, c.g, c.b});
  if (!plte.empty()) append_chunk(file, "PLTE", plte);
  if (f.transparency) {
    const auto hi = static_cast<uint8_t>(f.key >> 8), lo = static_cast<uint8_t>(f.key);
    if (f.colour_type == indexed) append_chunk(file, "tRNS", {0, 128});
    else if (f.colour_type == grey) append_chunk(file, "tRNS", {hi, lo});
    else append_chunk(file, "tRNS", {hi, lo, hi, lo, hi, lo});
  }
  for (const auto& [type, data] : f.extra_chunks) append_chunk(file, type, data);
  bytes packed;
  if (!f.samples.empty()) {
    const bytes rows = image_data(f);
    packed.resize(compressBound(static_cast<uLong>(rows.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) std::abort();
    packed.resize(size);
  }
  const size_t part = packed.size() / static_cast<size_t>(f.image_chunks) + 1;
  for (int i = 0; i < f.image_chunks; ++i) {
    const size_t from = std::min(packed.size(), part * static_cast<size_t>(i));
    const size_t to = i + 1 == f.image_chunks ? packed.size() : std::min(packed.size(), from + part);
    append_chunk(file, "IDAT", bytes(packed.begin() + static_cast<long>(from), packed.begin() + static_cast<long>(to)));
  }
  append_chunk(file, "IEND", {});
  return file;
}

}  // namespace png_test
