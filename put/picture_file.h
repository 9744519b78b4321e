#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One colour of a picture file, 8 bits a channel.
struct rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const rgb&) const = default;
};

// A colour with its alpha as the file gives it: 0 transparent, 255 opaque
// (and 255 throughout a file that holds no alpha).
struct rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  rgb colour() const { return rgb{r, g, b}; }
  bool operator==(const rgba&) const = default;
};

// The largest picture file read: each side at most this many pixels, and at
// most picture_file_max_pixels in all. Far above any picture an archive
// holds, even line-doubled; larger sizes are refused as absurd.
constexpr int picture_file_max_side = 32768;
constexpr int64_t picture_file_max_pixels = int64_t{1} << 26;

// An edited picture as a BMP or PNG file gives it, whatever its format and
// row order: width x height pixels, top row first, in one buffer.
struct picture_file {
  int width = 0;
  int height = 0;
  bool indexed = false;
  // The file holds alpha (an alpha channel or mask, a tRNS chunk); without,
  // every alpha is 255.
  bool alpha = false;
  // Indexed: the file's colour table, 1 to 256 entries; empty for colour.
  std::vector<rgba> table;
  // Indexed: one table index a pixel, each below table.size(). Colour: red,
  // green, blue and alpha a pixel.
  std::vector<uint8_t> pixels;

  // Bytes a pixel takes in `pixels`: 1 indexed, 4 colour.
  int pixel_bytes() const { return indexed ? 1 : 4; }
  // Bytes of one row in `pixels`.
  size_t row_bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(pixel_bytes()); }
  // The first byte of row y (0 at the top).
  const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * row_bytes(); }
  // The colour of pixel (x, y), through the table for an indexed file.
  rgba colour_at(int x, int y) const {
    const uint8_t* p = row(y) + static_cast<size_t>(x) * static_cast<size_t>(pixel_bytes());
    return indexed ? table[p[0]] : rgba{p[0], p[1], p[2], p[3]};
  }
};

// Width and height within the limits above (both at least 1).
inline bool picture_size_sensible(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= picture_file_max_side && height <= picture_file_max_side &&
         width * height <= picture_file_max_pixels;
}
