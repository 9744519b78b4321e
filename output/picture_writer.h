#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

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
// One file format a picture is written in; a writer keeps what it reuses
// from one file to the next (buffers, a compressor).
class picture_writer {
 public:
  virtual ~picture_writer() = default;
  // Of its files, with the dot (".bmp"); out_name_max holds four characters.
  virtual const char* extension() const = 0;
  // Writes the whole file of `image` into `sink`; false when the sink refused.
  virtual bool write(const picture_image& image, const byte_sink& sink) = 0;
};

// The converter's BMP: uncompressed, 4 or 8 bits as stored, every row twice,
// bottom-up, the table widened as the converter widens it.
class bmp_writer final : public picture_writer {
 public:
  const char* extension() const override { return ".bmp"; }
  bool write(const picture_image& image, const byte_sink& sink) override;

 private:
  std::vector<uint8_t> file_;  // the file of one write
};

// The export's PNG: indexed, 4 or 8 bits as stored, at the archive's own
// height, the whole table widened as the converter widens it, and alpha 0
// for the entries that are 0x0000 (the PlayStation's transparent colour).
class png_writer final : public picture_writer {
 public:
  png_writer();
  ~png_writer() override;
  png_writer(const png_writer&) = delete;
  png_writer& operator=(const png_writer&) = delete;
  const char* extension() const override { return ".png"; }
  bool write(const picture_image& image, const byte_sink& sink) override;

 private:
  struct libdeflate_compressor* compressor_ = nullptr;  // made once: it costs more than a small picture
  std::vector<uint8_t> rows_;                           // the rows as the file holds them, each after its filter byte
  std::vector<uint8_t> idat_;                           // the IDAT chunk
};
