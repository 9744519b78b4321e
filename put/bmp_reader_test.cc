#include "put/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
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

const picture_size any_size;

// Every header size, both row orders and every depth read; 5 pixels wide, so
// that 1- and 4-bit rows end inside a byte and every depth's rows are padded.
// 16-bit pixels are 5 bits a channel, so the sample's colours are too.
TEST(BmpReader, ReadsEveryHeaderSizeRowOrderAndDepth) {
  for (uint32_t header : {40u, 52u, 56u, 108u, 124u})
    for (bool top_down : {false, true})
      for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(testing::Message() << header << "-byte header, " << bits << " bits, "
                                        << (top_down ? "top-down" : "bottom-up"));
        const int entries = bits == 1 ? 2 : bits == 4 ? 16 : 200;
        const picture_file want = sample_picture(5, 3, bits <= 8, entries, bits == 16);
        bmp_shape shape;
        shape.header = header;
        shape.bits = bits;
        shape.top_down = top_down;
        picture_file got;
        const put_status s = read_bmp(make_bmp(want, shape), any_size, got);
        ASSERT_TRUE(s.ok()) << s.reason;
        if (bits == 8) {
          // The whole 8-bit table is read; the sample's 200 colours come first.
          ASSERT_EQ(got.table.size(), 256u);
          got.table.resize(200);
        }
        EXPECT_FALSE(got.alpha) << "no alpha without an alpha mask";
        expect_same_picture(got, want);
      }
}

// Bit fields as editors write them, in every place a header keeps them: 32
// bits with and without an alpha mask, 16 bits as 5-6-5 (its sixth green bit
// dropped), 5-5-5 and 1-5-5-5 with alpha; masks after a 40-byte header, inside
// a 52-, 56-, 108- or 124-byte one.
TEST(BmpReader, ReadsBitFieldsOfSixteenAndThirtyTwoBits) {
  struct field_case {
    uint32_t header;
    uint32_t compression;
    int bits;
    uint32_t masks[4];
  } cases[] = {
      {124, 3, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {56, 3, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {108, 3, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
      {40, 3, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},  // red and blue the other way round
      {40, 6, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {40, 3, 16, {0xF800, 0x07E0, 0x001F, 0}},
      {52, 3, 16, {0x7C00, 0x03E0, 0x001F, 0}},
      {124, 3, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.header << "-byte header, compression " << c.compression << ", " << c.bits
                                    << " bits, red " << std::hex << c.masks[0]);
    picture_file want = sample_picture(3, 2, false, 16, true);
    const bool alpha = c.masks[3] != 0;
    if (alpha) want.pixels[3] = 0;  // the first pixel transparent
    bmp_shape shape;
    shape.header = c.header;
    shape.bits = c.bits;
    shape.compression = c.compression;
    std::copy(std::begin(c.masks), std::end(c.masks), shape.masks);
    picture_file got;
    const put_status s = read_bmp(make_bmp(want, shape), any_size, got);
    ASSERT_TRUE(s.ok()) << s.reason;
    EXPECT_EQ(got.alpha, alpha);
    expect_same_picture(got, want);
  }
}

TEST(BmpReader, TableOfColoursUsedIsTheFilesTable) {
  const picture_file want = sample_picture(4, 2, true, 5);
  bmp_shape shape;
  shape.colours_used = 5;
  picture_file got;
  ASSERT_TRUE(read_bmp(make_bmp(want, shape), any_size, got).ok());
  expect_same_picture(got, want);
}

// A file of another size than the picture it is for is refused before its
// pixels are read.
TEST(BmpReader, RefusesAFileOfAnotherSizeThanItsPicture) {
  const bytes file = make_bmp(sample_picture(4, 2, true), {});
  picture_file got;
  EXPECT_TRUE(read_bmp(file, picture_size{4, 1}, got).ok()) << "line-doubled";
  EXPECT_TRUE(read_bmp(file, picture_size{4, 2}, got).ok()) << "the archive's height";
  EXPECT_EQ(read_bmp(file, picture_size{4, 3}, got).reason,
            "is 4 x 2: this picture takes 4 x 6 (as converted, each row twice) or 4 x 3");
  EXPECT_TRUE(got.pixels.empty());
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
      {"RLE8", [](bmp_shape& s) { s.compression = 1; }, nullptr,
       "RLE-compressed BMP (RLE8): save it uncompressed (GIMP: untick Run-Length Encoded in its BMP export; "
       "ImageMagick: -compress None)"},
      {"RLE4", [](bmp_shape& s) { s.bits = 4; s.compression = 2; }, nullptr, "RLE-compressed BMP (RLE4)"},
      {"bit fields in an 8-bit BMP", [](bmp_shape& s) { s.compression = 3; }, nullptr,
       "corrupt BMP: bit fields in a 8-bit BMP (only 16- and 32-bit ones hold them)"},
      {"bit fields in a 24-bit BMP", [](bmp_shape& s) { s.header = 124; s.bits = 24; s.compression = 3; }, nullptr,
       "corrupt BMP: bit fields in a 24-bit BMP"},
      {"overlapping masks", [](bmp_shape& s) { s.bits = 32; s.compression = 3; s.masks[0] = 0xFFFF00; }, nullptr,
       "corrupt BMP: bit fields red 00FFFF00, green 0000FF00, blue 000000FF, alpha 00000000 do not fit a 32-bit pixel"},
      {"a mask with a gap", [](bmp_shape& s) { s.bits = 32; s.compression = 3; s.masks[0] = 0x00F0F000; }, nullptr,
       "corrupt BMP: bit fields red 00F0F000"},
      {"a mask past 16 bits", [](bmp_shape& s) { s.header = 56; s.bits = 16; s.compression = 3; s.masks[0] = 0x1F0000; },
       nullptr, "corrupt BMP: bit fields red 001F0000"},
      {"4 bits a channel", [](bmp_shape& s) {
         s.header = 124; s.bits = 16; s.compression = 3;
         s.masks[0] = 0x0F00; s.masks[1] = 0x00F0; s.masks[2] = 0x000F; s.masks[3] = 0xF000; },
       nullptr, "16-bit BMP of 4 bits a channel: it cannot hold the picture's colours: save it with 5 or 8 bits a "
                "channel (R5 G6 B5, X1 R5 G5 B5, 24 or 32 bits in GIMP's BMP export)"},
      {"JPEG", [](bmp_shape& s) { s.compression = 4; }, nullptr, "BMP holding a JPEG picture"},
      {"2 bits", nullptr, [](bytes& b) { b[28] = 2; },
       "2-bit BMP: 1-, 4- and 8-bit indexed and 16-, 24- and 32-bit colour BMPs are read"},
      {"OS/2 header", nullptr, [](bytes& b) { b[14] = 12; },
       "BMP header of 12 bytes: headers of 40, 52, 56, 108 and 124 bytes are read (save it as a Windows BMP)"},
      {"64-byte header", nullptr, [](bytes& b) { b[14] = 64; }, "BMP header of 64 bytes"},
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
    const put_status s = read_bmp(file, any_size, got);
    EXPECT_EQ(s.reason.rfind(c.reason, 0), 0u) << s.reason;
    EXPECT_EQ(s.reason.find('\n'), std::string::npos);
  }
}

}  // namespace
