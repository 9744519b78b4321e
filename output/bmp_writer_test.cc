// The converter's BMP as the writer gives it: header fields, the widened
// table, rows bottom-up, each twice, 4-bit pixels left in the high nibble.
#include <gtest/gtest.h>

#include <vector>

#include "output/picture_writer.h"
#include "tests/sample_image.h"
#include "stream/le_bytes.h"

namespace {

using bytes = std::vector<uint8_t>;

bool into_vector(void* context, const uint8_t* data, size_t size) {
  static_cast<bytes*>(context)->insert(static_cast<bytes*>(context)->end(), data, data + size);
  return true;
}

// The file of `image`, by `writer` (a fresh one unless given).
bytes written(const picture_image& image, bmp_writer&& writer = bmp_writer{}) {
  bytes out;
  EXPECT_TRUE(writer.write(image, byte_sink{into_vector, &out}));
  return out;
}

TEST(BmpWriter, HeaderFieldsAndTheWidenedTable) {
  struct {
    int bits, width, height;
    uint32_t table_bytes, stride;
  } cases[] = {{4, 5, 3, 64, 4}, {4, 8, 2, 64, 4}, {8, 6, 2, 1024, 8}, {8, 640, 1, 1024, 640}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.width << "x" << c.height);
    const picture_image image = sample_image(c.bits, c.width, c.height);
    const bytes file = written(image);
    const uint32_t offset = 54 + c.table_bytes;
    const uint32_t size_image = c.stride * 2 * static_cast<uint32_t>(c.height);
    ASSERT_EQ(file.size(), offset + size_image);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(read_le32(&file[2]), offset + size_image);
    EXPECT_EQ(read_le32(&file[10]), offset);
    EXPECT_EQ(read_le32(&file[14]), 40u);
    EXPECT_EQ(read_le32(&file[18]), static_cast<uint32_t>(c.width));
    EXPECT_EQ(read_le32(&file[22]), 2u * static_cast<uint32_t>(c.height));
    EXPECT_EQ(read_le16(&file[26]), 1);
    EXPECT_EQ(read_le16(&file[28]), c.bits);
    EXPECT_EQ(read_le32(&file[30]), 0u);
    EXPECT_EQ(read_le32(&file[34]), size_image);
    for (size_t i = 0; i < image.colours.size(); ++i) {
      const uint16_t colour = image.colours[i];
      const uint8_t* entry = &file[54 + 4 * i];
      EXPECT_EQ(entry[0], ((colour >> 10) & 31) * 255 / 31) << i;
      EXPECT_EQ(entry[1], ((colour >> 5) & 31) * 255 / 31) << i;
      EXPECT_EQ(entry[2], (colour & 31) * 255 / 31) << i;
      EXPECT_EQ(entry[3], 0) << i;
    }
  }
}

TEST(BmpWriter, RowsRunBottomUpEachTwiceLeftPixelHigh) {
  for (int bits : {4, 8}) {
    SCOPED_TRACE(bits);
    const picture_image image = sample_image(bits, 5, 3);
    const bytes file = written(image);
    const size_t offset = read_le32(&file[10]);
    const size_t stride = bits == 4 ? 4 : 8;
    for (int y = 0; y < 3; ++y) {
      for (int copy = 0; copy < 2; ++copy) {
        const uint8_t* row = &file[offset + (static_cast<size_t>(2 * (2 - y) + copy)) * stride];
        const uint8_t* want = image.row(y);
        if (bits == 8) {
          EXPECT_EQ(bytes(row, row + 8 - 3), bytes(want, want + 5)) << y;
          EXPECT_EQ(row[5] | row[6] | row[7], 0) << "the stride's fill";
        } else {
          EXPECT_EQ(row[0], want[0] << 4 | want[1]) << y;
          EXPECT_EQ(row[1], want[2] << 4 | want[3]) << y;
          EXPECT_EQ(row[2] | row[3], 0) << "an odd width's last pixel has no nibble";
        }
      }
    }
  }
}

TEST(BmpWriter, StopsWhereTheSinkRefuses) {
  int calls = 0;
  auto refuse = [](void* context, const uint8_t*, size_t) {
    ++*static_cast<int*>(context);
    return false;
  };
  bmp_writer writer;
  EXPECT_FALSE(writer.write(sample_image(8, 640, 200), byte_sink{refuse, &calls}));
  EXPECT_EQ(calls, 1);
  EXPECT_STREQ(writer.extension(), ".bmp");
}

// A run keeps one writer from file to file: nothing of a file before, larger
// or cut off by its sink, shows in the next.
TEST(BmpWriter, WhatItKeepsFromAFileNeverShowsInTheNext) {
  bmp_writer writer;
  auto refuse = [](void* context, const uint8_t*, size_t) { return ++*static_cast<int*>(context) < 0; };
  int calls = 0;
  // A file is one write: refused, the writer is left with that file's bytes.
  EXPECT_FALSE(writer.write(sample_image(8, 640, 1000), byte_sink{refuse, &calls}));
  EXPECT_EQ(calls, 1);
  bytes large;
  EXPECT_TRUE(writer.write(sample_image(8, 640, 200), byte_sink{into_vector, &large}));
  EXPECT_EQ(large, written(sample_image(8, 640, 200)));
  for (const picture_image& small : {sample_image(4, 5, 3), sample_image(8, 7, 2)}) {
    bytes out;
    EXPECT_TRUE(writer.write(small, byte_sink{into_vector, &out}));
    EXPECT_EQ(out, written(small));
  }
}

}  // namespace
