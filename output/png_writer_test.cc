// The export's PNG read back by a decoder of the test's own over zlib (not
// the library the writer compresses with): every chunk's CRC, the header,
// the palette widened from the table, tRNS exactly where entries are 0x0000,
// the indexes of every row.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "output/picture_writer.h"
#include "tests/sample_image.h"

namespace {

using bytes = std::vector<uint8_t>;

bool into_vector(void* context, const uint8_t* data, size_t size) {
  static_cast<bytes*>(context)->insert(static_cast<bytes*>(context)->end(), data, data + size);
  return true;
}

uint32_t be32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
         at[3];
}

struct chunk {
  std::string type;
  bytes data;
};

struct decoded {
  std::vector<chunk> chunks;
  uint32_t width = 0, height = 0;
  int bits = 0, colour_type = 0;
  bytes palette, alphas, indexes;
};

// Splits the file into chunks (CRCs checked), inflates IDAT and unpacks each
// row; failures are test failures.
decoded decode(const bytes& file) {
  decoded d;
  static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  EXPECT_TRUE(file.size() >= 8 && std::equal(signature, signature + 8, file.begin()));
  size_t at = 8;
  bytes compressed;
  while (at + 12 <= file.size()) {
    const uint32_t length = be32(&file[at]);
    if (at + 12 + length > file.size()) break;
    chunk c{std::string(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 8)),
            bytes(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + length))};
    EXPECT_EQ(be32(&file[at + 8 + length]), crc32(0, &file[at + 4], length + 4)) << c.type;
    if (c.type == "IHDR") {
      d.width = be32(&c.data[0]);
      d.height = be32(&c.data[4]);
      d.bits = c.data[8];
      d.colour_type = c.data[9];
      EXPECT_EQ(c.data[10] | c.data[11] | c.data[12], 0) << "deflate, adaptive filters, no interlace";
    }
    if (c.type == "PLTE") d.palette = c.data;
    if (c.type == "tRNS") d.alphas = c.data;
    if (c.type == "IDAT") compressed.insert(compressed.end(), c.data.begin(), c.data.end());
    d.chunks.push_back(std::move(c));
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size()) << "the file ends with its last chunk";
  const size_t row_bytes = (d.width * static_cast<size_t>(d.bits) + 7) / 8;
  bytes rows((1 + row_bytes) * d.height);
  uLongf size = rows.size();
  EXPECT_EQ(uncompress(rows.data(), &size, compressed.data(), compressed.size()), Z_OK);
  EXPECT_EQ(size, rows.size());
  for (uint32_t y = 0; y < d.height; ++y) {
    const uint8_t* row = &rows[y * (1 + row_bytes)];
    EXPECT_EQ(row[0], 0) << "filter of row " << y;
    for (uint32_t x = 0; x < d.width; ++x)
      d.indexes.push_back(d.bits == 8 ? row[1 + x] : (row[1 + x / 2] >> (x % 2 ? 0 : 4)) & 15);
  }
  return d;
}

// The file of `image`, by `writer` (a fresh one unless given).
bytes written(const picture_image& image, png_writer&& writer = png_writer{}) {
  bytes out;
  EXPECT_TRUE(writer.write(image, byte_sink{into_vector, &out}));
  return out;
}

// The writers' sample with transparent black (0x0000) at the entries given
// and opaque black (0x8000) at entry 1.
picture_image sample(int bits, int width, int height, std::vector<int> transparent) {
  picture_image image = sample_image(bits, width, height);
  image.colours[1] = 0x8000;
  for (int entry : transparent) image.colours[static_cast<size_t>(entry)] = 0x0000;
  return image;
}

uint8_t widened(int channel) { return static_cast<uint8_t>(channel * 255 / 31); }

TEST(PngWriter, ReadsBackAsTheImageWithAlphaWhereEntriesAreTransparent) {
  struct {
    int bits, width, height;
    std::vector<int> transparent;
    size_t alphas;  // tRNS entries: up to the last transparent one
  } cases[] = {{4, 5, 3, {0}, 1},         {4, 8, 2, {3, 9}, 10},         {4, 1, 1, {}, 0},
               {8, 6, 2, {0, 200}, 201},  {8, 640, 3, {255}, 256},       {8, 7, 1, {}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.width << "x" << c.height);
    const picture_image image = sample(c.bits, c.width, c.height, c.transparent);
    const decoded d = decode(written(image));
    std::vector<std::string> order;
    for (const chunk& k : d.chunks) order.push_back(k.type);
    if (c.alphas > 0) {
      EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    } else {
      EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    }
    EXPECT_EQ(d.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(d.height, static_cast<uint32_t>(c.height)) << "the archive's own height";
    EXPECT_EQ(d.bits, c.bits);
    EXPECT_EQ(d.colour_type, 3);
    ASSERT_EQ(d.palette.size(), 3 * image.colours.size());
    for (size_t i = 0; i < image.colours.size(); ++i) {
      const uint16_t colour = image.colours[i];
      EXPECT_EQ(d.palette[3 * i], widened(colour & 31)) << i;
      EXPECT_EQ(d.palette[3 * i + 1], widened(colour >> 5 & 31)) << i;
      EXPECT_EQ(d.palette[3 * i + 2], widened(colour >> 10 & 31)) << i;
    }
    ASSERT_EQ(d.alphas.size(), c.alphas);
    for (size_t i = 0; i < d.alphas.size(); ++i) EXPECT_EQ(d.alphas[i], image.colours[i] == 0 ? 0 : 255) << i;
    EXPECT_EQ(d.indexes, image.indexes);
  }
}

TEST(PngWriter, StopsAtTheFirstWriteTheSinkRefuses) {
  struct refusing {
    size_t calls = 0;
  } sink_state;
  const byte_sink sink{[](void* context, const uint8_t*, size_t) {
                         ++static_cast<refusing*>(context)->calls;
                         return false;
                       },
                       &sink_state};
  png_writer writer;
  EXPECT_FALSE(writer.write(sample(8, 16, 4, {0}), sink));
  EXPECT_EQ(sink_state.calls, 1u);
  EXPECT_STREQ(writer.extension(), ".png");
}

// A run keeps one writer (and its compressor) from file to file: nothing of
// a file before, larger, with a table of its own or cut off by its sink,
// shows in the next.
TEST(PngWriter, WhatItKeepsFromAFileNeverShowsInTheNext) {
  png_writer writer;
  size_t calls = 0;
  const auto refuse_third = [](void* context, const uint8_t*, size_t) { return ++*static_cast<size_t*>(context) < 3; };
  const byte_sink refuse_later{refuse_third, &calls};
  EXPECT_FALSE(writer.write(sample(8, 640, 200, {0, 7}), refuse_later));
  const picture_image next[] = {sample(8, 640, 200, {}), sample(4, 5, 3, {2}), sample(8, 6, 2, {})};
  for (const picture_image& image : next) {
    bytes out;
    EXPECT_TRUE(writer.write(image, byte_sink{into_vector, &out}));
    EXPECT_EQ(out, written(image));
    EXPECT_EQ(decode(out).indexes, image.indexes);
  }
}

}  // namespace
