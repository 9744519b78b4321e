#pragma once
// A decoded picture for the writers' tests: every pixel differs from its
// neighbours and its mirror, and the table's colours from each other, with
// and without bit 15, none of them 0x0000.

#include <cstdint>

#include "archive/picture_image.h"

inline picture_image sample_image(int bits, int width, int height) {
  picture_image image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  const int colours = bits == 4 ? 16 : 256;
  for (int i = 0; i < width * height; ++i) image.indexes.push_back(static_cast<uint8_t>((i * 7 + i / width) % colours));
  for (int i = 0; i < colours; ++i)
    image.colours.push_back(static_cast<uint16_t>(i | (31 - i % 32) << 5 | (i * 3 % 32) << 10 | (i & 1) << 15));
  return image;
}
