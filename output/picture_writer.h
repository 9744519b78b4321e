#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/picture_image.h"

// Where a writer's bytes go, in order: a file being made, or memory in a
// test. `write` gives false once the bytes cannot be taken; the writer then
// stops.
struct byte_sink {
  bool (*write)(void* context, const uint8_t* data, size_t size);
  void* context;

  bool put(const uint8_t* data, size_t size) const { return write(context, data, size); }
};

// One file format a picture is written in.
struct picture_writer {
  const char* extension;  // of its files, with the dot (".bmp"); out_name_max holds four characters
  // Writes the whole file of `image` into `sink`; false when the sink refused.
  bool (*write)(const picture_image& image, const byte_sink& sink);
};

// The converter's BMP: uncompressed, 4 or 8 bits as stored, every row twice,
// bottom-up, the table widened as the converter widens it.
extern const picture_writer bmp_writer;

// The export's PNG: indexed, 4 or 8 bits as stored, at the archive's own
// height, the whole table widened as the converter widens it, and alpha 0
// for the entries that are 0x0000 (the PlayStation's transparent colour).
extern const picture_writer png_writer;
