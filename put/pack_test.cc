#include "put/pack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

TEST(Pack, FourBitPixelsTwoAByteLeftInTheLowNibble) {
  const bytes indexes = {1, 2, 3, 4, 5, 6, 7, 8};  // 4 x 2
  bytes packed(packed_pixel_bytes(4, 2, 4));
  pack_indexes(indexes, 4, 2, 4, packed);
  EXPECT_EQ(packed, (bytes{0x21, 0x43, 0x65, 0x87}));
  bytes back(8);
  unpack_indexes(packed, 4, 2, 4, back);
  EXPECT_EQ(back, indexes);
}

// An odd 4-bit width: width / 2 bytes a row, the last pixel has none and
// reads as index 0.
TEST(Pack, OddFourBitWidthDropsTheLastPixel) {
  const bytes indexes = {1, 2, 3, 4, 5, 6};  // 3 x 2
  bytes packed(packed_pixel_bytes(3, 2, 4));
  ASSERT_EQ(packed.size(), 2u);
  pack_indexes(indexes, 3, 2, 4, packed);
  EXPECT_EQ(packed, (bytes{0x21, 0x54}));
  bytes back(6, 9);
  unpack_indexes(packed, 3, 2, 4, back);
  EXPECT_EQ(back, (bytes{1, 2, 0, 4, 5, 0}));
}

TEST(Pack, EightBitPixelsOneAByte) {
  const bytes indexes = {0, 255, 17, 3, 200, 9};
  bytes packed(packed_pixel_bytes(3, 2, 8));
  pack_indexes(indexes, 3, 2, 8, packed);
  EXPECT_EQ(packed, indexes);
  bytes back(6);
  unpack_indexes(packed, 3, 2, 8, back);
  EXPECT_EQ(back, indexes);
}

TEST(Pack, TableAsLittleEndianWords) {
  const std::vector<uint16_t> table = {0x8000, 0x7FFF, 0x1234};
  bytes packed(6);
  pack_table(table, packed);
  EXPECT_EQ(packed, (bytes{0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12}));
  std::vector<uint16_t> back(3);
  unpack_table(packed, back);
  EXPECT_EQ(back, table);
}

}  // namespace
