#include <algorithm>
#include <cstring>
#include <vector>

#include "output/picture_writer.h"
#include "stream/le_bytes.h"

// Field offsets in the 54-byte file and info header.
constexpr int bf_size = 2;
constexpr int bf_off_bits = 10;
constexpr int bi_width = 18;
constexpr int bi_height = 22;
constexpr int bi_bit_count = 28;
constexpr int bi_size_image = 34;

// The 54-byte header of an empty 8-bit BMP, which each file fills in.
constexpr uint8_t header_template[54] = {
    'B', 'M',                // bfType
    0x36, 0x04, 0, 0,        // bfSize: 1078, header and 256 colours
    0, 0, 0, 0,              // bfReserved1, bfReserved2
    0x36, 0x04, 0, 0,        // bfOffBits: 1078
    40, 0, 0, 0,             // biSize
    0, 0, 0, 0,              // biWidth
    0, 0, 0, 0,              // biHeight
    1, 0,                    // biPlanes
    8, 0,                    // biBitCount
    0, 0, 0, 0,              // biCompression: none
    0, 0, 0, 0,              // biSizeImage
    0, 0, 0, 0, 0, 0, 0, 0,  // biXPelsPerMeter, biYPelsPerMeter
    0, 0, 0, 0, 0, 0, 0, 0,  // biClrUsed, biClrImportant
};

// Row stride in bytes of a BMP row of `width` pixels: 4-bit and 8-bit.
constexpr int32_t stride_4bpp(int32_t width) { return (width + 7) / 8 * 4; }
constexpr int32_t stride_8bpp(int32_t width) { return (width + 3) / 4 * 4; }

// A row of the file: 4-bit pixels with the left one in the high nibble, and
// the stride's fill.
static void pack_row(const uint8_t* indexes, int width, int bits, uint8_t* out, int stride) {
  std::memset(out, 0, static_cast<size_t>(stride));
  if (bits == 8) {
    std::memcpy(out, indexes, static_cast<size_t>(width));
    return;
  }
  // Only the whole bytes a 4-bit row holds: an odd width's last pixel has none.
  for (int i = 0; i < width / 2; ++i) out[i] = static_cast<uint8_t>(indexes[2 * i] << 4 | indexes[2 * i + 1]);
}

bool bmp_writer::write(const picture_image& image, const byte_sink& sink) {
  const int w = image.width;
  const int colours = image.bits == 4 ? 16 : 256;
  const int stride = image.bits == 4 ? stride_4bpp(w) : stride_8bpp(w);
  const uint32_t pixels_offset = 54 + 4 * static_cast<uint32_t>(colours);
  const uint32_t size_image = static_cast<uint32_t>(2 * image.height) * static_cast<uint32_t>(stride);

  uint8_t head[54 + 256 * 4] = {};
  std::memcpy(head, header_template, 54);
  write_le32(head + bf_size, pixels_offset + size_image);
  write_le32(head + bf_off_bits, pixels_offset);
  write_le32(head + bi_width, static_cast<uint32_t>(w));
  write_le32(head + bi_height, static_cast<uint32_t>(2 * image.height));
  write_le16(head + bi_bit_count, static_cast<uint16_t>(image.bits == 4 ? 4 : 8));
  write_le32(head + bi_size_image, size_image);
  widen_picture_table(image, head + 54);

  // The whole file in one buffer, the rows bottom-up, each twice: one write.
  const size_t h = static_cast<size_t>(image.height);
  const size_t pair = 2 * static_cast<size_t>(stride);
  file_.resize(pixels_offset + h * pair);
  std::memcpy(file_.data(), head, pixels_offset);
  uint8_t* at = file_.data() + pixels_offset;
  for (size_t y = h; y-- > 0; at += pair) {
    pack_row(image.row(static_cast<int>(y)), w, image.bits, at, stride);
    std::memcpy(at + stride, at, static_cast<size_t>(stride));
  }
  return sink.put(file_.data(), file_.size());
}
