#include "output/bmp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

uint8_t palette[256 * 4];

// Everything write_bmp_header writes for one picture.
std::vector<uint8_t> header_bytes(int width, int height, int colours) {
  FILE* out = std::tmpfile();
  EXPECT_TRUE(write_bmp_header(out, width, height, colours, palette));
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(out)));
  std::rewind(out);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), out);
  bytes.resize(got);
  std::fclose(out);
  return bytes;
}

class BmpHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 1024; ++i) palette[i] = static_cast<uint8_t>(i * 7 + 3);
  }
};

TEST_F(BmpHeader, SixteenColoursFieldByField) {
  // 4 pixels wide, 4 rows (a 4 x 2 picture doubled): stride 4, 16 pixel bytes.
  const uint8_t expected[54] = {
      'B', 'M', 134, 0, 0, 0, 0, 0, 0, 0, 118, 0, 0, 0,  // file header
      40,  0,   0,   0, 4, 0, 0, 0, 4, 0, 0,   0,          // biSize, biWidth, biHeight
      1,   0,   4,   0, 0, 0, 0, 0, 16, 0, 0,  0,          // planes, bit count, compression, size
      0,   0,   0,   0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0, 0};
  std::vector<uint8_t> bytes = header_bytes(4, 4, 16);
  ASSERT_EQ(bytes.size(), 54u + 64u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, 54));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 54, palette, 64)) << "colour table from palette 0-15";
}

TEST_F(BmpHeader, TwoHundredFiftySixColoursFieldByField) {
  // 6 pixels wide, 2 rows: stride 8, 16 pixel bytes, 1078 + 16 = 1094.
  const uint8_t expected[54] = {
      'B', 'M', 0x46, 0x04, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0,
      40,  0,   0,    0,    6, 0, 0, 0, 2, 0, 0,    0,
      1,   0,   8,    0,    0, 0, 0, 0, 16, 0, 0,   0,
      0,   0,   0,    0,    0, 0, 0, 0, 0,  0, 0,   0, 0, 0, 0, 0};
  std::vector<uint8_t> bytes = header_bytes(6, 2, 256);
  ASSERT_EQ(bytes.size(), 54u + 1024u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, 54));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 54, palette, 1024));
}

TEST_F(BmpHeader, TemplateIsLeftUnchanged) {
  uint8_t before[54];
  std::memcpy(before, bmp_header_template, sizeof before);
  header_bytes(112, 112, 16);
  header_bytes(640, 288, 256);
  EXPECT_EQ(0, std::memcmp(before, bmp_header_template, sizeof before));
  EXPECT_EQ(bmp_header_template[10], 0x36);  // bfOffBits 1078
  EXPECT_EQ(bmp_header_template[28], 8);     // biBitCount
}

// The caller turns a short write into the run's error (see picture_save).
TEST_F(BmpHeader, AShortWriteSaysSoWithErrnoSet) {
  for (int colours : {16, 256}) {
    SCOPED_TRACE(colours);
    FILE* read_only = std::fopen("/dev/null", "rb");
    ASSERT_NE(read_only, nullptr);
    errno = 0;
    EXPECT_FALSE(write_bmp_header(read_only, 4, 4, colours, palette));
    EXPECT_NE(errno, 0);
    std::fclose(read_only);
  }
}

}  // namespace
