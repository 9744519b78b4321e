#include "put/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "put/test_pictures.h"

namespace {

using put_test::bytes;

// A PNG made by libpng's writer from one sample a byte (two, big-endian, at
// 16 bits), packed to `depth` by libpng.
struct png_shape {
  int width = 5;
  int height = 3;
  int colour_type = PNG_COLOR_TYPE_PALETTE;
  int depth = 8;
  bool interlaced = false;
  std::vector<rgb> palette;
  bytes samples;  // rows top first
  bool transparency = false;  // a tRNS chunk, which reading leaves out
};

void write_to(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void flush_nothing(png_structp) {}

[[noreturn]] void writer_failed(png_structp, png_const_charp message) {
  std::fprintf(stderr, "test PNG writer: %s\n", message);
  std::abort();
}

bytes make_png(const png_shape& shape) {
  bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, writer_failed, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, write_to, flush_nothing);
  png_set_IHDR(png, info, shape.width, shape.height, shape.depth, shape.colour_type,
               shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const rgb& c : shape.palette) palette.push_back(png_color{c.r, c.g, c.b});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_byte alpha[1] = {0};
  png_color_16 grey_key{};
  if (shape.transparency) png_set_tRNS(png, info, alpha, 1, &grey_key);
  png_write_info(png, info);
  if (shape.depth < 8) png_set_packing(png);
  const int passes = png_set_interlace_handling(png);
  const size_t row = shape.samples.size() / static_cast<size_t>(shape.height);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < shape.height; ++y) png_write_row(png, shape.samples.data() + static_cast<size_t>(y) * row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A chunk with its length and checksum.
void append_chunk(bytes& file, const char* type, const bytes& data) {
  uint8_t length[4] = {static_cast<uint8_t>(data.size() >> 24), static_cast<uint8_t>(data.size() >> 16),
                       static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
  file.insert(file.end(), length, length + 4);
  bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  file.insert(file.end(), body.begin(), body.end());
  const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(crc >> shift));
}

void append32(bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG put together chunk by chunk, for what libpng's writer refuses to
// write: 8-bit pixels as given (one byte a sample, no filter), or none.
bytes hand_made_png(uint32_t width, uint32_t height, int colour_type, const std::vector<rgb>& palette,
                    const bytes& samples) {
  bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bytes ihdr;
  append32(ihdr, width);
  append32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(colour_type), 0, 0, 0});
  append_chunk(file, "IHDR", ihdr);
  bytes plte;
  for (const rgb& c : palette) plte.insert(plte.end(), {c.r, c.g, c.b});
  if (!plte.empty()) append_chunk(file, "PLTE", plte);
  bytes rows;
  const size_t row = samples.empty() ? 0 : samples.size() / height;
  for (size_t y = 0; !samples.empty() && y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), samples.begin() + static_cast<long>(y * row), samples.begin() + static_cast<long>((y + 1) * row));
  }
  bytes packed(compressBound(static_cast<uLong>(rows.size())));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()));
  packed.resize(samples.empty() ? 0 : packed_size);
  append_chunk(file, "IDAT", packed);
  append_chunk(file, "IEND", {});
  return file;
}

bytes samples(int count, int channels, int levels) {
  bytes b;
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < channels; ++c) b.push_back(static_cast<uint8_t>((i * 7 + c * 3) % levels));
  return b;
}

std::vector<rgb> palette_of(int entries) {
  std::vector<rgb> p;
  for (int i = 0; i < entries; ++i)
    p.push_back(rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
  return p;
}

// Indexed files at every depth keep their palette and indexes, interlaced or
// not, with a transparency chunk or without.
TEST(PngReader, IndexedFilesKeepPaletteAndIndexes) {
  for (int depth : {1, 2, 4, 8})
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << depth << "-bit palette" << (interlaced ? ", interlaced" : ""));
      const int entries = depth == 8 ? 200 : 1 << depth;
      png_shape shape;
      shape.depth = depth;
      shape.interlaced = interlaced;
      shape.palette = palette_of(entries);
      shape.samples = samples(15, 1, entries);
      shape.transparency = depth == 2;
      picture_file got;
      const put_status s = read_png(make_png(shape), got);
      ASSERT_TRUE(s.ok()) << s.reason;
      EXPECT_EQ(got.width, 5);
      EXPECT_EQ(got.height, 3);
      EXPECT_TRUE(got.indexed);
      EXPECT_EQ(got.table, shape.palette);
      EXPECT_EQ(got.pixels, shape.samples);
    }
}

// Grey (widened exactly from fewer bits), grey with alpha, RGB and RGBA read
// as RGB colour, alpha left out.
TEST(PngReader, ColourTypesReadAsRgb) {
  struct colour_case {
    const char* what;
    int colour_type;
    int depth;
    int channels;
  } cases[] = {{"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, 1}, {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, 1},
               {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, 1}, {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, 1},
               {"grey and alpha", PNG_COLOR_TYPE_GA, 8, 2}, {"RGB", PNG_COLOR_TYPE_RGB, 8, 3},
               {"RGBA", PNG_COLOR_TYPE_RGBA, 8, 4}};
  for (const colour_case& c : cases) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (interlaced ? ", interlaced" : ""));
      png_shape shape;
      shape.colour_type = c.colour_type;
      shape.depth = c.depth;
      shape.interlaced = interlaced;
      shape.samples = samples(15, c.channels, 1 << c.depth);
      shape.transparency = c.colour_type == PNG_COLOR_TYPE_GRAY;
      picture_file got;
      const put_status s = read_png(make_png(shape), got);
      ASSERT_TRUE(s.ok()) << s.reason;
      ASSERT_FALSE(got.indexed);
      ASSERT_EQ(got.pixels.size(), 15u * 3);
      const int scale = 255 / ((1 << c.depth) - 1);
      for (int i = 0; i < 15; ++i) {
        const uint8_t* sample = &shape.samples[static_cast<size_t>(i * c.channels)];
        const bool grey = c.channels < 3;
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(got.pixels[static_cast<size_t>(i * 3 + k)], (grey ? sample[0] : sample[k]) * scale) << "pixel " << i;
      }
    }
  }
}

TEST(PngReader, RefusesWithTheReason) {
  png_shape good;
  good.colour_type = PNG_COLOR_TYPE_RGB;
  good.samples = samples(15, 3, 256);
  const bytes file = make_png(good);

  png_shape wide = good;
  wide.depth = 16;
  wide.samples = samples(15, 6, 256);

  bytes bad_crc = file;
  bad_crc[30] ^= 1;  // inside IHDR
  bytes bad_data = file;
  bad_data[bad_data.size() - 20] ^= 0x55;  // inside IDAT
  png_shape absurd;
  absurd.colour_type = PNG_COLOR_TYPE_GRAY;
  absurd.depth = 1;
  absurd.width = 40000;
  absurd.height = 1;
  absurd.samples = bytes(40000, 0);

  struct refusal_case {
    const char* what;
    bytes file;
    const char* reason;
  } cases[] = {
      {"16 bits a channel", make_png(wide), "PNG of 16 bits a channel: save it with 8"},
      {"absurd width", make_png(absurd), "absurd PNG size 40000 x 1"},
      {"more pixels than the file holds", hand_made_png(8192, 8192, PNG_COLOR_TYPE_RGB, {}, {}),
       "corrupt PNG: a 8192 x 8192 picture cannot be held in 57 bytes"},
      {"index past the palette", hand_made_png(5, 3, PNG_COLOR_TYPE_PALETTE, palette_of(4), samples(15, 1, 8)), "pixel (1, 0) has index 7, past the file's palette of 4 entries"},
      {"cut short", bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 2)), "truncated PNG: the file ends early"},
      {"cut in the header", bytes(file.begin(), file.begin() + 20), "truncated PNG"},
      {"a bad header checksum", bad_crc, "corrupt PNG: IHDR: CRC error"},
      {"bad image data", bad_data, "corrupt PNG: "},
      {"not a PNG", bytes(40, 'x'), "not a PNG file"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    picture_file got;
    const put_status s = read_png(c.file, got);
    EXPECT_EQ(s.reason.rfind(c.reason, 0), 0u) << s.reason;
    EXPECT_EQ(got.pixels.size(), 0u);
  }
}

}  // namespace
