#include <libdeflate.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "output/picture_writer.h"
#include "platform/present/png_chunks.h"

// Measured on the generated set (docs/benchmarks.md): level 2 writes it
// fastest, faster than level 1 too, and higher levels make the files only
// slightly smaller.
constexpr int compression_level = 2;

// Colour type of indexed pixels with a palette.
constexpr uint8_t png_indexed = 3;

namespace {

// The rows, unfiltered (filter 0 suits indexed pixels), 4-bit pixels two a
// byte with the left one in the high nibble.
void lay_out_rows(const picture_image& image, int bits, std::vector<uint8_t>* rows) {
  const size_t w = static_cast<size_t>(image.width);
  const size_t row_bytes = bits == 8 ? w : (w + 1) / 2;
  rows->resize((1 + row_bytes) * static_cast<size_t>(image.height));
  uint8_t* at = rows->data();
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* indexes = image.row(y);
    *at++ = 0;
    if (bits == 8) {
      std::memcpy(at, indexes, w);
    } else {
      for (size_t i = 0; i < w / 2; ++i) at[i] = static_cast<uint8_t>(indexes[2 * i] << 4 | (indexes[2 * i + 1] & 15));
      if (w % 2 != 0) at[w / 2] = static_cast<uint8_t>(indexes[w - 1] << 4);
    }
    at += row_bytes;
  }
}

// Signature, IHDR, PLTE and tRNS into `out`; their length. The palette is
// the whole table widened as the converter widens it (entries past a
// shorter table black); tRNS gives alpha 0 to each entry that is 0x0000,
// the PlayStation's transparent colour, and 255 to every other, up to the
// last transparent one (PNG takes the rest as opaque): none at all where no
// entry is transparent.
size_t lay_out_head(const picture_image& image, int bits, uint8_t* out) {
  const size_t entries = size_t{1} << bits;
  const size_t stored = image.colours.size() < entries ? image.colours.size() : entries;
  std::memcpy(out, png_signature, sizeof png_signature);
  uint8_t* at = out + sizeof png_signature;
  png_header_fields(at + 8, static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
                    static_cast<uint8_t>(bits), png_indexed);
  at = png_close_chunk(at, "IHDR", 13);

  uint8_t widened[256 * 4] = {};
  widen_picture_table(image, widened);
  for (size_t i = 0; i < entries; ++i) {
    at[8 + 3 * i] = widened[4 * i + 2];
    at[8 + 3 * i + 1] = widened[4 * i + 1];
    at[8 + 3 * i + 2] = widened[4 * i];
  }
  at = png_close_chunk(at, "PLTE", 3 * entries);

  size_t alphas = 0;
  for (size_t i = 0; i < stored; ++i)
    if (image.colours[i] == 0x0000) alphas = i + 1;
  if (alphas > 0) {
    for (size_t i = 0; i < alphas; ++i) at[8 + i] = image.colours[i] == 0x0000 ? 0 : 255;
    at = png_close_chunk(at, "tRNS", alphas);
  }
  return static_cast<size_t>(at - out);
}

}  // namespace

png_writer::png_writer() : compressor_(libdeflate_alloc_compressor(compression_level)) {}
png_writer::~png_writer() { libdeflate_free_compressor(compressor_); }

bool png_writer::write(const picture_image& image, const byte_sink& sink) {
  if (!compressor_) {
    errno = ENOMEM;
    return false;
  }
  const int bits = image.bits == 4 ? 4 : 8;

  uint8_t head[sizeof png_signature + (png_chunk_overhead + 13) + (png_chunk_overhead + 256 * 3) +
               (png_chunk_overhead + 256)];
  const size_t head_bytes = lay_out_head(image, bits, head);

  lay_out_rows(image, bits, &rows_);
  const size_t bound = libdeflate_zlib_compress_bound(compressor_, rows_.size());
  idat_.resize(png_chunk_overhead + bound);
  const size_t packed = libdeflate_zlib_compress(compressor_, rows_.data(), rows_.size(), idat_.data() + 8, bound);
  if (packed == 0) return false;  // the bound always fits: never
  png_close_chunk(idat_.data(), "IDAT", packed);

  uint8_t end[png_chunk_overhead];
  png_close_chunk(end, "IEND", 0);
  return sink.put(head, head_bytes) && sink.put(idat_.data(), png_chunk_overhead + packed) && sink.put(end, sizeof end);
}
