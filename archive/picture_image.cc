#include "archive/picture_image.h"

#include <cstring>
#include <span>

#include "archive/clut.h"
#include "stream/cache_stream.h"
#include "stream/le_bytes.h"

void read_picture_image(const archive_catalogue& catalogue, const catalogue_picture& picture, picture_image* image) {
  const int w = picture.width;
  const int h = picture.height;
  image->width = w;
  image->height = h;
  image->bits = picture.bits;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  image->indexes.resize(pixels);

  cache_stream& via = *catalogue.reader;
  if (picture.bits == 8) {
    // The bytes are the indexes: read in place.
    via.read_at(catalogue.stream, picture.pixels_at, image->indexes);
  } else {
    image->packed.resize(static_cast<size_t>(w / 2) * static_cast<size_t>(h));
    via.read_at(catalogue.stream, picture.pixels_at, image->packed);
    decode_pixel_bytes(image->packed.data(), w, h, 4, image->indexes.data());
  }

  uint8_t table[512];
  const size_t n = picture.colours <= 256 ? picture.colours : 256;
  via.read_at(catalogue.stream, picture.table_at, std::span<uint8_t>(table, n * 2));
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
