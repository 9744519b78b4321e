#include "archive/picture_image.h"

#include <cstring>

#include "archive/clut.h"
#include "stream/cache_stream.h"
#include "stream/le_bytes.h"

// Reads `bytes` from `at` into `out`, those past the archive's end as zero,
// in the stream's largest reads.
static void read_at(cache_stream& via, FILE* stream, int64_t at, uint8_t* out, size_t bytes) {
  via.seek(stream, at, 0);
  constexpr size_t step = 0x8000;
  for (size_t done = 0; done < bytes;) {
    const size_t n = bytes - done < step ? bytes - done : step;
    via.read_zero_filled(stream, out + done, static_cast<uint16_t>(n));
    done += n;
  }
}

void read_picture_image(const archive_catalogue& catalogue, const catalogue_picture& picture, picture_image* image) {
  const int w = picture.width;
  const int h = picture.height;
  image->width = w;
  image->height = h;
  image->bits = picture.bits;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  image->indexes.resize(pixels);

  const size_t row_bytes = picture.bits == 4 ? static_cast<size_t>(w / 2) : static_cast<size_t>(w);
  if (picture.bits == 8) {
    // The bytes are the indexes: read in place.
    read_at(*catalogue.reader, catalogue.stream, picture.pixels_at, image->indexes.data(), pixels);
  } else {
    std::vector<uint8_t> packed(row_bytes * static_cast<size_t>(h));
    read_at(*catalogue.reader, catalogue.stream, picture.pixels_at, packed.data(), packed.size());
    decode_pixel_bytes(packed.data(), w, h, 4, image->indexes.data());
  }

  uint8_t table[512];
  const size_t n = picture.colours <= 256 ? picture.colours : 256;
  read_at(*catalogue.reader, catalogue.stream, picture.table_at, table, n * 2);
  image->colours.resize(n);
  for (size_t i = 0; i < n; ++i) image->colours[i] = read_le16(table + 2 * i);
}

void decode_pixel_bytes(const uint8_t* bytes, int width, int height, int bits, uint8_t* indexes) {
  const size_t w = static_cast<size_t>(width);
  if (bits != 4) {
    std::memcpy(indexes, bytes, w * static_cast<size_t>(height));
    return;
  }
  const size_t row_bytes = w / 2;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = bytes + static_cast<size_t>(y) * row_bytes;
    uint8_t* to = indexes + static_cast<size_t>(y) * w;
    for (size_t i = 0; i < row_bytes; ++i) {
      to[2 * i] = from[i] & 0x0F;
      to[2 * i + 1] = static_cast<uint8_t>(from[i] >> 4);
    }
    // The last pixel of an odd width has no nibble.
    if (w % 2 != 0) to[w - 1] = 0;
  }
}

void widen_picture_table(const picture_image& image, uint8_t* entries) {
  for (size_t i = 0; i < image.colours.size(); ++i) clut_colour_to_entry(image.colours[i], entries + 4 * i);
}
