#pragma once
#include <cstdint>
#include <span>

#include "put/picture_file.h"
#include "put/png_header.h"
#include "put/put_status.h"

// A tRNS chunk's colour for grey or RGB pictures: the samples, at the
// picture's depth, of the one colour that is transparent.
struct png_colour_key {
  bool present = false;
  uint16_t grey = 0;
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
};

// Unfilters `data`, the inflated image data of `header` (exactly
// header.image_data_bytes() long), in place, pass by pass, and places every
// pixel into `out`, whose size and pixel form are already set and whose
// pixels are sized: indexes one a byte; colour as red, green, blue and alpha,
// grey widened exactly, 16-bit samples cut to their high byte, alpha 0 where
// the pixel is `key`'s colour and 255 where the picture holds no alpha. A row
// whose filter type PNG does not define is refused.
put_status png_place_rows(const png_header& header, const png_colour_key& key, std::span<uint8_t> data,
                          picture_file& out);
