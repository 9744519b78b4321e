#include "put/pack.h"

#include <cstring>

#include "archive/picture_image.h"
#include "stream/le_bytes.h"

namespace {

size_t row_bytes(int width, int bits) { return static_cast<size_t>(bits == 4 ? width / 2 : width); }

}  // namespace

size_t packed_pixel_bytes(int width, int height, int bits) { return row_bytes(width, bits) * static_cast<size_t>(height); }

void pack_indexes(std::span<const uint8_t> indexes, int width, int height, int bits, std::span<uint8_t> out) {
  if (bits != 4) {
    std::memcpy(out.data(), indexes.data(), packed_pixel_bytes(width, height, bits));
    return;
  }
  const size_t bytes = row_bytes(width, bits);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = indexes.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    uint8_t* dst = out.data() + static_cast<size_t>(y) * bytes;
    for (size_t i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>(row[2 * i] | row[2 * i + 1] << 4);
  }
}

void unpack_indexes(std::span<const uint8_t> bytes, int width, int height, int bits, std::span<uint8_t> out) {
  // The converter's own reading of a picture's bytes.
  decode_pixel_bytes(bytes.data(), width, height, bits, out.data());
}

void pack_table(std::span<const uint16_t> table, std::span<uint8_t> out) {
  for (size_t i = 0; i < table.size(); ++i) write_le16(out.data() + 2 * i, table[i]);
}

void unpack_table(std::span<const uint8_t> bytes, std::span<uint16_t> out) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = read_le16(bytes.data() + 2 * i);
}
