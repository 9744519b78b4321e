#include "put/png_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "put/test_png.h"

namespace {

using png_test::append32;
using png_test::append_chunk;
using png_test::bytes;
using png_test::make_png;
using png_test::png_form;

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
      png_form form;
      form.depth = depth;
      form.interlaced = interlaced;
      form.palette = palette_of(entries);
      form.samples = samples(15, 1, entries);
      form.transparency = depth == 2;
      picture_file got;
      const put_status s = read_png(make_png(form), any_size, got);
      ASSERT_TRUE(s.ok()) << s.reason;
      EXPECT_EQ(got.width, 5);
      EXPECT_EQ(got.height, 3);
      EXPECT_TRUE(got.indexed);
      std::vector<rgba> table = opaque(form.palette);
      if (form.transparency) table[0].a = 0, table[1].a = 128;
      EXPECT_EQ(got.alpha, form.transparency);
      EXPECT_EQ(got.table, table);
      EXPECT_EQ(got.pixels, form.samples);
    }
}

// Grey (widened exactly from fewer bits), grey with alpha, RGB and RGBA, at
// 8 and 16 bits a channel (the top 8 kept), read as RGBA colour: alpha as the
// file gives it, from a tRNS colour too, else opaque.
TEST(PngReader, ColourTypesReadAsRgba) {
  using namespace png_test;
  struct colour_case {
    const char* what;
    int colour_type;
    int depth;
    int channels;
    bool transparency;
  } cases[] = {{"grey 1-bit", grey, 1, 1, false}, {"grey 2-bit", grey, 2, 1, true},
               {"grey 4-bit", grey, 4, 1, false}, {"grey 8-bit", grey, 8, 1, true},
               {"grey and alpha", grey_alpha, 8, 2, false}, {"RGB", rgb_colour, 8, 3, false},
               {"RGB with a tRNS colour", rgb_colour, 8, 3, true},
               {"RGBA", rgba_colour, 8, 4, false}, {"RGB 16-bit", rgb_colour, 16, 3, false},
               {"RGBA 16-bit", rgba_colour, 16, 4, false}};
  for (const colour_case& c : cases) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (interlaced ? ", interlaced" : ""));
      png_form form;
      form.colour_type = c.colour_type;
      form.depth = c.depth;
      form.interlaced = interlaced;
      const int bytes_a_sample = c.depth == 16 ? 2 : 1;
      // 16 bits: each sample the 8-bit value twice, as a file made from 8 bits holds it.
      const bytes eight = samples(15, c.channels, c.depth == 16 ? 256 : 1 << c.depth);
      for (uint8_t v : eight) form.samples.insert(form.samples.end(), static_cast<size_t>(bytes_a_sample), v);
      form.transparency = c.transparency;
      picture_file got;
      const put_status s = read_png(make_png(form), any_size, got);
      ASSERT_TRUE(s.ok()) << s.reason;
      ASSERT_FALSE(got.indexed);
      EXPECT_EQ(got.alpha, c.transparency || c.channels == 2 || c.channels == 4);
      ASSERT_EQ(got.pixels.size(), 15u * 4);
      const int scale = c.depth == 16 ? 1 : 255 / ((1 << c.depth) - 1);
      for (int i = 0; i < 15; ++i) {
        const uint8_t* sample = &eight[static_cast<size_t>(i * c.channels)];
        const bool is_grey = c.channels < 3;
        const bool has_alpha = c.channels == 2 || c.channels == 4;
        bool keyed = c.transparency;
        for (int k = 0; k < (is_grey ? 1 : 3); ++k) keyed = keyed && sample[k] == 0;
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(got.pixels[static_cast<size_t>(i * 4 + k)], (is_grey ? sample[0] : sample[k]) * scale)
              << "pixel " << i;
        const int alpha = has_alpha ? sample[c.channels - 1] : keyed ? 0 : 255;
        ASSERT_EQ(got.pixels[static_cast<size_t>(i * 4 + 3)], alpha) << "pixel " << i;
      }
    }
  }
}

// A small generator, so that neighbouring samples differ as in a picture.
struct noise {
  uint32_t state;
  uint8_t next(int levels) {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>((state >> 16) % static_cast<uint32_t>(levels));
  }
};

// Every form a PNG may take, each filter type, interlaced or not, the image
// data in one chunk or several, reads as the same picture stored plainly at
// 8 bits: the same palette and indexes, the same colours and alpha. 16-bit
// samples keep their high byte (their low one differs from it, so rounding
// would show); a tRNS colour matches all of its bits.
TEST(PngReader, EveryFormReadsAsThePlainEightBitPicture) {
  using namespace png_test;
  struct form_case {
    int colour_type;
    int depth;
    bool transparency;
  } cases[] = {{grey, 1, false},        {grey, 2, true},        {grey, 4, false},         {grey, 8, true},
               {grey, 16, true},        {grey_alpha, 8, false}, {grey_alpha, 16, false},  {rgb_colour, 8, true},
               {rgb_colour, 16, false}, {rgb_colour, 16, true}, {rgba_colour, 8, false},  {rgba_colour, 16, false},
               {indexed, 1, false},     {indexed, 2, true},     {indexed, 4, false},      {indexed, 8, true}};
  for (const form_case& c : cases)
    for (int width : {37, 3})
      for (int filter = 0; filter <= 5; ++filter)
        for (bool interlaced : {false, true}) {
          SCOPED_TRACE(testing::Message() << "colour type " << c.colour_type << ", " << c.depth << " bits, "
                                          << width << " wide, filter " << filter
                                          << (interlaced ? ", interlaced" : "") << (c.transparency ? ", tRNS" : ""));
          const int height = width == 3 ? 2 : 19;
          const int channels = channels_of(c.colour_type);
          const int levels = c.depth >= 8 ? 256 : 1 << c.depth;
          const int widen = c.colour_type == indexed || c.depth >= 8 ? 1 : 255 / (levels - 1);
          png_form form, plain;
          form.width = plain.width = width;
          form.height = plain.height = height;
          form.colour_type = plain.colour_type = c.colour_type;
          form.depth = c.depth;
          form.interlaced = interlaced;
          form.filter = filter;
          form.image_chunks = filter == 5 ? 3 : 1;
          form.transparency = plain.transparency = c.transparency;
          if (c.colour_type == indexed) form.palette = plain.palette = palette_of(levels);
          noise n{static_cast<uint32_t>(c.colour_type * 100 + c.depth)};
          // A few samples of the transparent colour, 3 (1 at one bit).
          const int keyed = std::min(3, levels - 1);
          for (int i = 0; i < width * height * channels; ++i) {
            const uint8_t v = n.next(4) == 0 ? static_cast<uint8_t>(keyed) : n.next(levels);
            plain.samples.push_back(static_cast<uint8_t>(v * widen));
            form.samples.push_back(v);
            if (c.depth == 16) form.samples.push_back(static_cast<uint8_t>(v ^ 0x5A));
          }
          form.key = static_cast<uint16_t>(c.depth == 16 ? keyed << 8 | (keyed ^ 0x5A) : keyed);
          plain.key = static_cast<uint16_t>(keyed * widen);
          picture_file want, got;
          ASSERT_TRUE(read_png(make_png(plain), any_size, want).ok());
          const put_status s = read_png(make_png(form), any_size, got);
          ASSERT_TRUE(s.ok()) << s.reason;
          EXPECT_EQ(got.width, want.width);
          EXPECT_EQ(got.height, want.height);
          EXPECT_EQ(got.indexed, want.indexed);
          EXPECT_EQ(got.alpha, want.alpha);
          EXPECT_EQ(got.table, want.table);
          EXPECT_EQ(got.pixels, want.pixels);
        }
}

// A tRNS colour is compared at the file's depth: at 16 bits all of them (a
// sample that differs in its low byte only stays opaque), below 8 bits only
// those the depth has (a grey key of 0x0101 at 2 bits is grey 1).
TEST(PngReader, TransparentColourMatchesAtTheFilesDepth) {
  using namespace png_test;
  struct key_case {
    const char* what;
    int colour_type;
    int depth;
    uint16_t key;
    bytes samples;  // two pixels: the first matches the key, the second not
    bytes want;     // their RGBA
  } cases[] = {
      {"grey 16-bit", grey, 16, 0x0305, {3, 5, 3, 4}, {3, 3, 3, 0, 3, 3, 3, 255}},
      {"RGB 16-bit", rgb_colour, 16, 0x0305, {3, 5, 3, 5, 3, 5, 3, 5, 3, 5, 3, 4}, {3, 3, 3, 0, 3, 3, 3, 255}},
      {"grey 2-bit, the key's high bits set", grey, 2, 0x0101, {1, 2}, {85, 85, 85, 0, 170, 170, 170, 255}},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.what);
    png_form form;
    form.width = 2;
    form.height = 1;
    form.colour_type = c.colour_type;
    form.depth = c.depth;
    form.transparency = true;
    form.key = c.key;
    form.samples = c.samples;
    picture_file got;
    const put_status s = read_png(make_png(form), any_size, got);
    ASSERT_TRUE(s.ok()) << s.reason;
    EXPECT_EQ(got.pixels, c.want);
  }
}

// What a picture does not need is never kept: text and profile chunks of any
// size, and chunks no reader knows, are skipped whole.
TEST(PngReader, SkipsTheChunksAPictureDoesNotNeed) {
  png_form form;
  form.palette = palette_of(4);
  form.samples = samples(15, 1, 4);
  const bytes big(200000, 'x');
  form.extra_chunks = {{"tEXt", bytes{'a', 0, 'b'}}, {"zTXt", big}, {"iCCP", big}, {"prVt", big}};
  picture_file got;
  const put_status s = read_png(make_png(form), any_size, got);
  ASSERT_TRUE(s.ok()) << s.reason;
  EXPECT_EQ(got.pixels, form.samples);
}

// A chunk whose length claims more than the file holds is refused before
// it is read, whatever chunk it is: a 51-byte file that claims 2 GiB of
// text costs nothing.
TEST(PngReader, RefusesAChunkLongerThanTheFile) {
  for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "IDAT", "PLTE"}) {
    SCOPED_TRACE(type);
    bytes file = png_test::signature();
    append_chunk(file, "IHDR", png_test::ihdr_fields(4, 4, 8, png_test::rgb_colour, 0));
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
  png_form form;
  form.palette = palette_of(4);
  form.samples = samples(15, 1, 4);
  picture_file got;
  EXPECT_TRUE(read_png(make_png(form), picture_size{5, 3}, got).ok());
  EXPECT_EQ(read_png(make_png(form), picture_size{640, 144}, got).reason,
            "is 5 x 3: this picture takes 640 x 288 (as converted, each row twice) or 640 x 144");
}

// Where the second IDAT chunk of `file` starts.
size_t second_chunk_of_image_data(const bytes& file) {
  int seen = 0;
  for (size_t at = 8;; at += 12 + (size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 | size_t{file[at + 2]} << 8 | file[at + 3]))
    if (std::equal(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 8), "IDAT") && ++seen == 2)
      return at;
}

TEST(PngReader, RefusesWithTheReason) {
  using namespace png_test;
  png_form good;
  good.colour_type = rgb_colour;
  good.samples = samples(15, 3, 256);
  const bytes file = make_png(good);

  bytes bad_crc = file;
  bad_crc[30] ^= 1;  // inside IHDR
  bytes bad_data = file;
  bad_data[bad_data.size() - 20] ^= 0x55;  // inside IDAT
  bytes bad_data_crc = file;
  bad_data_crc[bad_data_crc.size() - 13] ^= 1;  // IDAT's checksum
  png_form absurd;
  absurd.colour_type = grey;
  absurd.depth = 1;
  absurd.width = 40000;
  absurd.height = 1;
  absurd.samples = bytes(40000, 0);
  png_form empty = good;  // a huge picture of no image data
  empty.width = empty.height = 8192;
  empty.samples.clear();
  png_form past_palette;
  past_palette.palette = palette_of(4);
  past_palette.samples = samples(15, 1, 8);
  png_form unknown_critical = good;
  unknown_critical.extra_chunks = {{"ABCD", bytes{1, 2}}};
  png_form split = good;
  split.image_chunks = 2;
  bytes split_by_text = make_png(split);
  bytes text;
  append_chunk(text, "tEXt", bytes{'a', 0, 'b'});
  split_by_text.insert(split_by_text.begin() + static_cast<long>(second_chunk_of_image_data(split_by_text)), text.begin(),
                       text.end());
  png_form bad_filter = good;
  bad_filter.filter = 7;
  bytes rgb_at_4_bits = signature();
  append_chunk(rgb_at_4_bits, "IHDR", ihdr_fields(5, 3, 4, rgb_colour, 0));
  // The image data of a 5 x 3 picture under the header of a 5 x 4 or a 5 x 2 one.
  bytes taller = file, shorter = file, header;
  append_chunk(header, "IHDR", ihdr_fields(5, 4, 8, rgb_colour, 0));
  std::copy(header.begin(), header.end(), taller.begin() + 8);
  header.clear();
  append_chunk(header, "IHDR", ihdr_fields(5, 2, 8, rgb_colour, 0));
  std::copy(header.begin(), header.end(), shorter.begin() + 8);

  struct refusal_case {
    const char* what;
    bytes file;
    const char* reason;
  } cases[] = {
      {"absurd width", make_png(absurd), "absurd PNG size 40000 x 1"},
      {"more pixels than the file holds", make_png(empty), "corrupt PNG: a 8192 x 8192 picture cannot be held in 57 bytes"},
      {"index past the palette", make_png(past_palette), "pixel (1, 0) has index 7, past the file's palette of 4 entries"},
      {"cut short", bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 2)),
       "truncated PNG: its IDAT chunk at byte 33 claims"},
      {"cut after its image data", bytes(file.begin(), file.end() - 12), "truncated PNG: the file ends early"},
      {"cut in the header", bytes(file.begin(), file.begin() + 20), "truncated PNG"},
      {"a bad header checksum", bad_crc, "corrupt PNG: IHDR: CRC error"},
      {"a bad image data checksum", bad_data_crc, "corrupt PNG: IDAT: CRC error"},
      {"bad image data", bad_data, "corrupt PNG: "},
      {"not a PNG", bytes(40, 'x'), "not a PNG file"},
      {"an unknown critical chunk", make_png(unknown_critical), "PNG with an unknown critical chunk, ABCD: save it again as a plain PNG"},
      {"image data split by another chunk", split_by_text, "corrupt PNG: its IDAT chunks are not consecutive"},
      {"a depth its colour type does not take", rgb_at_4_bits, "corrupt PNG: 4-bit RGB is no PNG form (RGB takes 8 or 16 bits)"},
      {"a filter type past Paeth", make_png(bad_filter), "corrupt PNG: row 0 has filter type 7 (0 to 4 are defined)"},
      {"less image data than the picture takes", taller,
       "corrupt PNG: its image data ends after 48 of the 64 bytes a 5 x 4 picture takes"},
      {"more image data than the picture takes", shorter,
       "corrupt PNG: its image data holds more than the 32 bytes a 5 x 2 picture takes"},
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
