#include "output/bmp.h"

#include <cstring>

#include "stream/le_bytes.h"

// Field offsets in the 54-byte file and info header.
constexpr int bf_size = 2;
constexpr int bf_off_bits = 10;
constexpr int bi_width = 18;
constexpr int bi_height = 22;
constexpr int bi_bit_count = 28;
constexpr int bi_size_image = 34;

const uint8_t bmp_header_template[54] = {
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

bool write_bmp_header(FILE* out, int width, int height, int colours, const uint8_t* palette) {
  uint8_t header[sizeof bmp_header_template];
  std::memcpy(header, bmp_header_template, sizeof header);
  write_le32(header + bi_width, static_cast<uint32_t>(static_cast<int32_t>(width)));
  write_le32(header + bi_height, static_cast<uint32_t>(static_cast<int32_t>(height)));

  // The template is the 256-colour file; a 16-colour one has a shorter table.
  uint32_t stride = static_cast<uint32_t>(bmp_stride_8bpp(width));
  uint32_t pixels_offset = 1078;
  size_t palette_bytes = 256 * 4;
  if (colours == 16) {
    write_le16(header + bi_bit_count, 4);
    stride = static_cast<uint32_t>(bmp_stride_4bpp(width));
    pixels_offset = 118;
    palette_bytes = 16 * 4;
  }
  write_le32(header + bf_off_bits, pixels_offset);
  uint32_t size_image = static_cast<uint32_t>(height) * stride;
  write_le32(header + bi_size_image, size_image);
  write_le32(header + bf_size, pixels_offset + size_image);

  return std::fwrite(header, 1, sizeof header, out) == sizeof header &&
         std::fwrite(palette, 1, palette_bytes, out) == palette_bytes;
}
