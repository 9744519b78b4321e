#pragma once
#include <cstdint>
#include <span>

#include "put/put_status.h"

// What a PNG's IHDR chunk says, and the shape of the image data it implies.
struct png_header {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t depth = 0;        // bits a sample: 1, 2, 4, 8 or 16
  uint8_t colour_type = 0;  // one of the png_type_* values below
  bool interlaced = false;  // Adam7

  // Samples a pixel: 1 grey or index, 2 grey and alpha, 3 RGB, 4 RGBA.
  int channels() const;
  // Bytes of a stored row of `pixels` pixels, its filter byte not counted.
  uint64_t row_bytes(uint32_t pixels) const;
  // Whole bytes a pixel takes, at least 1: how far back the filters look.
  int filter_step() const;
  // Bytes of inflated image data the picture takes, filter bytes included,
  // over all its passes.
  uint64_t image_data_bytes() const;
};

constexpr uint8_t png_type_grey = 0;
constexpr uint8_t png_type_rgb = 2;
constexpr uint8_t png_type_indexed = 3;
constexpr uint8_t png_type_grey_alpha = 4;
constexpr uint8_t png_type_rgba = 6;

// The passes of a picture as stored: one for a plain picture, seven for an
// interlaced one (the Adam7 grid), each the pixels from (x0, y0) on, every
// dx-th of every dy-th row.
struct png_pass {
  uint32_t x0 = 0, y0 = 0, dx = 1, dy = 1;
  uint32_t width = 0, height = 0;  // 0 where the pass holds no pixel
};
int png_pass_count(const png_header& header);
png_pass png_pass_of(const png_header& header, int pass);

// Reads the 13 data bytes of an IHDR chunk into `out`: a depth and colour
// type PNG pairs, compression and filter method 0, interlace 0 or 1;
// anything else refused with the reason. Its size is left to the caller.
put_status read_png_header(std::span<const uint8_t> fields, png_header& out);
