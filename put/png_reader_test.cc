#include "put/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <utility>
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
  // A tRNS chunk: entry 0 (or the grey or RGB colour 0) transparent, entry 1
  // half so.
  bool transparency = false;
  std::vector<std::pair<const char*, bytes>> extra_chunks;  // written before the pixels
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
  png_byte alpha[2] = {0, 128};
  png_color_16 grey_key{};
  const int alphas = shape.colour_type == PNG_COLOR_TYPE_PALETTE ? 2 : 0;
  if (shape.transparency) png_set_tRNS(png, info, alpha, alphas, &grey_key);
  std::vector<png_unknown_chunk> unknown;
  for (const auto& [type, data] : shape.extra_chunks) {
    png_unknown_chunk chunk{};
    std::memcpy(chunk.name, type, 4);
    chunk.data = const_cast<png_bytep>(data.data());
    chunk.size = data.size();
    chunk.location = PNG_HAVE_IHDR;
    unknown.push_back(chunk);
  }
  if (!unknown.empty()) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, unknown.data(), static_cast<int>(unknown.size()));
  }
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

const picture_size any_size;

std::vector<rgba> opaque(const std::vector<rgb>& palette) {
  std::vector<rgba> out;
  for (const rgb& c : palette) out.push_back(rgba{c.r, c.g, c.b, 255});
  return out;
}

std::vector<rgb> palette_of(int entries) {
  std::vector<rgb> p;
  for (int i = 0; i < entries; ++i)
    p.push_back(rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
  return p;
}

// Indexed files at every depth keep their palette and indexes, interlaced or
// not, with a transparency chunk (its alpha read) or without.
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
      const put_status s = read_png(make_png(shape), any_size, got);
      ASSERT_TRUE(s.ok()) << s.reason;
      EXPECT_EQ(got.width, 5);
      EXPECT_EQ(got.height, 3);
      EXPECT_TRUE(got.indexed);
      std::vector<rgba> table = opaque(shape.palette);
      if (shape.transparency) table[0].a = 0, table[1].a = 128;
      EXPECT_EQ(got.alpha, shape.transparency);
      EXPECT_EQ(got.table, table);
      EXPECT_EQ(got.pixels, shape.samples);
    }
}

// Grey (widened exactly from fewer bits), grey with alpha, RGB and RGBA, at
// 8 and 16 bits a channel (the top 8 kept), read as RGBA colour: alpha as the
// file gives it, from a tRNS colour too, else opaque.
TEST(PngReader, ColourTypesReadAsRgba) {
  struct colour_case {
    const char* what;
    int colour_type;
    int depth;
    int channels;
    bool transparency;
  } cases[] = {{"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, 1, false}, {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, 1, true},
               {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, 1, false}, {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, 1, true},
               {"grey and alpha", PNG_COLOR_TYPE_GA, 8, 2, false}, {"RGB", PNG_COLOR_TYPE_RGB, 8, 3, false},
               {"RGB with a tRNS colour", PNG_COLOR_TYPE_RGB, 8, 3, true},
               {"RGBA", PNG_COLOR_TYPE_RGBA, 8, 4, false}, {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, 3, false},
               {"RGBA 16-bit", PNG_COLOR_TYPE_RGBA, 16, 4, false}};
  for (const colour_case& c : cases) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (interlaced ? ", interlaced" : ""));
      png_shape shape;
      shape.colour_type = c.colour_type;
      shape.depth = c.depth;
      shape.interlaced = interlaced;
      const int bytes_a_sample = c.depth == 16 ? 2 : 1;
      // 16 bits: each sample the 8-bit value twice, as a file made from 8 bits holds it.
      const bytes eight = samples(15, c.channels, c.depth == 16 ? 256 : 1 << c.depth);
      for (uint8_t v : eight) shape.samples.insert(shape.samples.end(), static_cast<size_t>(bytes_a_sample), v);
      shape.transparency = c.transparency;
      picture_file got;
      const put_status s = read_png(make_png(shape), any_size, got);
      ASSERT_TRUE(s.ok()) << s.reason;
      ASSERT_FALSE(got.indexed);
      EXPECT_EQ(got.alpha, c.transparency || (c.colour_type & PNG_COLOR_MASK_ALPHA) != 0);
      ASSERT_EQ(got.pixels.size(), 15u * 4);
      const int scale = c.depth == 16 ? 1 : 255 / ((1 << c.depth) - 1);
      for (int i = 0; i < 15; ++i) {
        const uint8_t* sample = &eight[static_cast<size_t>(i * c.channels)];
        const bool grey = c.channels < 3;
        const bool has_alpha = c.channels == 2 || c.channels == 4;
        bool keyed = c.transparency;
        for (int k = 0; k < (grey ? 1 : 3); ++k) keyed = keyed && sample[k] == 0;
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(got.pixels[static_cast<size_t>(i * 4 + k)], (grey ? sample[0] : sample[k]) * scale) << "pixel " << i;
        const int alpha = has_alpha ? sample[c.channels - 1] : keyed ? 0 : 255;
        ASSERT_EQ(got.pixels[static_cast<size_t>(i * 4 + 3)], alpha) << "pixel " << i;
      }
    }
  }
}

// What a picture does not need is never kept: text and profile chunks of any
// size, and chunks no reader knows, are skipped whole.
TEST(PngReader, SkipsTheChunksAPictureDoesNotNeed) {
  png_shape shape;
  shape.palette = palette_of(4);
  shape.samples = samples(15, 1, 4);
  const bytes big(200000, 'x');
  shape.extra_chunks = {{"tEXt", bytes{'a', 0, 'b'}}, {"zTXt", big}, {"iCCP", big}, {"prVt", big}};
  picture_file got;
  const put_status s = read_png(make_png(shape), any_size, got);
  ASSERT_TRUE(s.ok()) << s.reason;
  EXPECT_EQ(got.pixels, shape.samples);
}

// A chunk whose length claims more than the file holds is refused before
// libpng reads it, whatever chunk it is: a 51-byte file that claims 2 GiB of
// text costs nothing.
TEST(PngReader, RefusesAChunkLongerThanTheFile) {
  for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "IDAT", "PLTE"}) {
    SCOPED_TRACE(type);
    bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bytes ihdr;
    append32(ihdr, 4);
    append32(ihdr, 4);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    append_chunk(file, "IHDR", ihdr);
    append32(file, 0x7FFFFFF0u);
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), {'k', 'e', 'y', 0, 'v', 'a', 'l', 'u', 'e', 0});
    EXPECT_EQ(file.size(), 51u);
    picture_file got;
    const put_status s = read_png(file, any_size, got);
    EXPECT_EQ(s.reason, std::string("truncated PNG: its ") + type + " chunk at byte 33 claims 2147483632 bytes, 6 follow it");
  }
}

// A file of another size than the picture it is for is refused from its
// header, before its rows are read.
TEST(PngReader, RefusesAFileOfAnotherSizeThanItsPicture) {
  png_shape shape;
  shape.palette = palette_of(4);
  shape.samples = samples(15, 1, 4);
  picture_file got;
  EXPECT_TRUE(read_png(make_png(shape), picture_size{5, 3}, got).ok());
  EXPECT_EQ(read_png(make_png(shape), picture_size{640, 144}, got).reason,
            "is 5 x 3: this picture takes 640 x 288 (as converted, each row twice) or 640 x 144");
}

TEST(PngReader, RefusesWithTheReason) {
  png_shape good;
  good.colour_type = PNG_COLOR_TYPE_RGB;
  good.samples = samples(15, 3, 256);
  const bytes file = make_png(good);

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
    const put_status s = read_png(c.file, any_size, got);
    EXPECT_EQ(s.reason.rfind(c.reason, 0), 0u) << s.reason;
    EXPECT_EQ(got.pixels.size(), 0u);
  }
}

}  // namespace
