#include "put/bmp_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "put/test_pictures.h"

namespace {

using put_test::bmp_shape;
using put_test::bytes;
using put_test::make_bmp;
using put_test::sample_picture;

void expect_same_picture(const picture_file& got, const picture_file& want) {
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  ASSERT_EQ(got.indexed, want.indexed);
  EXPECT_EQ(got.table, want.table);
  EXPECT_EQ(got.pixels, want.pixels);
}

// Every header size, both row orders and every depth read; 5 pixels wide, so
// that 4-bit rows end in half a byte and every depth's rows are padded.
TEST(BmpReader, ReadsEveryHeaderSizeRowOrderAndDepth) {
  for (uint32_t header : {40u, 108u, 124u})
    for (bool top_down : {false, true})
      for (int bits : {4, 8, 24, 32}) {
        SCOPED_TRACE(testing::Message() << header << "-byte header, " << bits << " bits, "
                                        << (top_down ? "top-down" : "bottom-up"));
        const picture_file want = sample_picture(5, 3, bits <= 8, bits == 4 ? 16 : 200);
        bmp_shape shape;
        shape.header = header;
        shape.bits = bits;
        shape.top_down = top_down;
        picture_file got;
        const put_status s = read_bmp(make_bmp(want, shape), got);
        ASSERT_TRUE(s.ok()) << s.reason;
        if (bits == 8) {
          // The whole 8-bit table is read; the sample's 200 colours come first.
          ASSERT_EQ(got.table.size(), 256u);
          got.table.resize(200);
        }
        expect_same_picture(got, want);
      }
}

// Bit fields in the plain layout, as editors write them: a 32-bit BMP with an
// alpha mask in a 124-byte header, masks after a 40-byte header, and the
// 24-bit and indexed files of editors that mark every V5 header so.
TEST(BmpReader, ReadsPlainBitFields) {
  struct plain_case {
    uint32_t header;
    uint32_t compression;
    int bits;
    uint32_t alpha;
  } cases[] = {{124, 3, 32, 0xFF000000}, {108, 3, 32, 0}, {40, 3, 32, 0}, {40, 6, 32, 0xFF000000},
               {124, 3, 24, 0},          {124, 3, 8, 0},  {124, 3, 4, 0}};
  for (const plain_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.header << "-byte header, compression " << c.compression << ", " << c.bits
                                    << " bits");
    const picture_file want = sample_picture(3, 2, c.bits <= 8);
    bmp_shape shape;
    shape.header = c.header;
    shape.bits = c.bits;
    shape.compression = c.compression;
    shape.masks[3] = c.alpha;
    shape.colours_used = c.bits <= 8 ? 16 : 0;
    picture_file got;
    const put_status s = read_bmp(make_bmp(want, shape), got);
    ASSERT_TRUE(s.ok()) << s.reason;
    expect_same_picture(got, want);
  }
}

TEST(BmpReader, TableOfColoursUsedIsTheFilesTable) {
  const picture_file want = sample_picture(4, 2, true, 5);
  bmp_shape shape;
  shape.colours_used = 5;
  picture_file got;
  ASSERT_TRUE(read_bmp(make_bmp(want, shape), got).ok());
  expect_same_picture(got, want);
}

// Each refusal with the words that say why; the file is an 8-bit 4 x 2 BMP
// with a 16-entry table, then changed.
TEST(BmpReader, RefusesWithTheReason) {
  struct refusal_case {
    const char* what;
    std::function<void(bmp_shape&)> shape;
    std::function<void(bytes&)> change;
    const char* reason;
  } cases[] = {
      {"RLE8", [](bmp_shape& s) { s.compression = 1; }, nullptr, "RLE-compressed BMP (RLE8): save it uncompressed"},
      {"RLE4", [](bmp_shape& s) { s.bits = 4; s.compression = 2; }, nullptr, "RLE-compressed BMP (RLE4)"},
      {"16-bit bit fields", [](bmp_shape& s) { s.header = 124; s.bits = 32; s.compression = 3; s.masks[0] = 0xF800; },
       nullptr, "BMP bit fields red 0000F800, green 0000FF00, blue 000000FF: only the plain"},
      {"swapped masks", [](bmp_shape& s) { s.bits = 32; s.compression = 3; s.masks[0] = 0xFF; s.masks[2] = 0xFF0000; },
       nullptr, "BMP bit fields red 000000FF"},
      {"JPEG", [](bmp_shape& s) { s.compression = 4; }, nullptr, "BMP holding a JPEG picture"},
      {"16 bits", nullptr, [](bytes& b) { b[28] = 16; }, "16-bit BMP: 4- and 8-bit indexed and 24- and 32-bit colour BMPs are read"},
      {"1 bit", nullptr, [](bytes& b) { b[28] = 1; }, "1-bit BMP"},
      {"OS/2 header", nullptr, [](bytes& b) { b[14] = 12; }, "BMP header of 12 bytes: headers of 40, 108 and 124"},
      {"56-byte header", nullptr, [](bytes& b) { b[14] = 56; }, "BMP header of 56 bytes"},
      {"cut in the pixels", nullptr, [](bytes& b) { b.pop_back(); }, "truncated BMP: its pixels end at byte 126, the file has 125"},
      {"cut in the table", nullptr, [](bytes& b) { b.resize(80); }, "truncated BMP: its colour table ends at byte 118"},
      {"cut in the header", nullptr, [](bytes& b) { b.resize(30); }, "truncated BMP: its header ends at byte 54, the file has 30"},
      {"no header", nullptr, [](bytes& b) { b.resize(10); }, "truncated BMP: 10 bytes"},
      {"pixels in the table", nullptr, [](bytes& b) { b[10] = 60; }, "corrupt BMP: its pixels start at byte 60"},
      {"pixels offset past the end", nullptr, [](bytes& b) { b[12] = 1; }, "truncated BMP: its pixels end at byte"},
      {"more colours than 8 bits", [](bmp_shape& s) { s.colours_used = 16; }, [](bytes& b) { b[47] = 1; },
       "corrupt BMP: 272 colours in a 8-bit table"},
      {"index past the table", [](bmp_shape& s) { s.colours_used = 16; }, [](bytes& b) { b[b.size() - 4] = 16; },
       "pixel (0, 0) has index 16, past the file's colour table of 16 entries"},
      {"width 0", nullptr, [](bytes& b) { b[18] = 0; }, "corrupt BMP: size 0 x 2"},
      {"height 0", nullptr, [](bytes& b) { b[22] = 0; }, "corrupt BMP: size 4 x 0"},
      {"negative width", nullptr, [](bytes& b) { b[21] = 0x80; }, "corrupt BMP: size -2147483644 x 2"},
      {"absurd width", nullptr, [](bytes& b) { write_le32(&b[18], 100000); }, "absurd BMP size 100000 x 2"},
      {"absurd top-down height", nullptr, [](bytes& b) { write_le32(&b[22], 0x80000000); }, "absurd BMP size 4 x 2147483648"},
      {"two planes", nullptr, [](bytes& b) { b[26] = 2; }, "corrupt BMP: 2 planes"},
      {"not a BMP", nullptr, [](bytes& b) { b[0] = 'P'; }, "not a BMP file"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    bmp_shape shape;
    shape.colours_used = 16;
    if (c.shape) c.shape(shape);
    bytes file = make_bmp(sample_picture(4, 2, shape.bits <= 8), shape);
    if (c.change) c.change(file);
    picture_file got;
    got.width = 9;
    const put_status s = read_bmp(file, got);
    EXPECT_EQ(s.reason.rfind(c.reason, 0), 0u) << s.reason;
    EXPECT_EQ(s.reason.find('\n'), std::string::npos);
  }
}

}  // namespace
