#include "put/mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "put/ps_colour.h"

namespace {

using bytes = std::vector<uint8_t>;
using table = std::vector<uint16_t>;

uint16_t ps(unsigned r, unsigned g, unsigned b, bool bit15 = false) {
  return static_cast<uint16_t>(r | g << 5 | b << 10 | (bit15 ? 0x8000 : 0));
}

TEST(PsColour, NarrowingIsExactForEveryWidenedValue) {
  for (unsigned v = 0; v < 32; ++v) EXPECT_EQ(narrow_to_5bit(widen_5bit(v)), v) << v;
}

TEST(PsColour, OtherValuesNarrowToTheNearestWidening) {
  struct { uint8_t c; uint8_t v; } cases[] = {
      {1, 0}, {5, 1},       // 8 is nearer than 0
      {4, 0}, {12, 1},      // midway between 0 and 8, 8 and 16: the nearer before truncation
      {36, 4}, {37, 5},     // 32 and 41
      {250, 30}, {251, 31}, // 246 and 255
      {254, 31}};
  for (const auto& c : cases) EXPECT_EQ(narrow_to_5bit(c.c), c.v) << int{c.c};
}

TEST(PsColour, BitFifteenKeptAndSetOnBlack) {
  EXPECT_EQ(widen_ps_colour(ps(31, 16, 1, true)), (rgb{255, 131, 8}));
  EXPECT_EQ(ps_colour_for(rgb{255, 131, 8}, ps(0, 0, 5, true)), ps(31, 16, 1, true));
  EXPECT_EQ(ps_colour_for(rgb{255, 131, 8}, ps(0, 0, 5)), ps(31, 16, 1));
  EXPECT_EQ(ps_colour_for(rgb{0, 0, 0}, ps(3, 3, 3)), 0x8000) << "black stays visible";
  EXPECT_EQ(ps_colour_for(rgb{2, 1, 3}, ps(3, 3, 3, true)), 0x8000) << "near black narrows to black";
}

// A 4 x 2 picture of 4 bits; entries 1 and 5 show the same colour.
class Mapping : public ::testing::Test {
 protected:
  table colours = [] {
    table t;
    for (unsigned i = 0; i < 16; ++i) t.push_back(ps(i, 31 - i, i / 2, i % 3 == 0));
    t[5] = t[1];
    return t;
  }();
  bytes indexes = {0, 5, 2, 3, 4, 1, 6, 7};

  stored_picture stored(int bits = 4) const {
    stored_picture s;
    s.width = 4;
    s.height = 2;
    s.bits = bits;
    s.table = colours;
    s.indexes = indexes;
    return s;
  }

  // The picture as an indexed file, its rows `repeat` times each.
  picture_file indexed_file(int repeat = 1, size_t entries = 16) const {
    picture_file f;
    f.width = 4;
    f.height = 2 * repeat;
    f.indexed = true;
    for (size_t i = 0; i < entries; ++i) f.table.push_back(widen_ps_colour(i < 16 ? colours[i] : ps(1, 2, 3)));
    for (int y = 0; y < f.height; ++y)
      f.pixels.insert(f.pixels.end(), indexes.begin() + (y / repeat) * 4, indexes.begin() + (y / repeat) * 4 + 4);
    return f;
  }

  picture_file colour_file(int repeat = 1) const {
    const picture_file indexed = indexed_file(repeat);
    picture_file f = indexed;
    f.indexed = false;
    f.table.clear();
    f.pixels.clear();
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const rgb c = indexed.colour_at(x, y);
        f.pixels.insert(f.pixels.end(), {c.r, c.g, c.b});
      }
    return f;
  }

  static void paint(picture_file& f, int x, int y, rgb c) {
    uint8_t* p = f.pixels.data() + (static_cast<size_t>(y) * f.width + x) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }

  std::string refusal(const picture_file& f, const stored_picture& s) const {
    mapped_picture out;
    const put_status status = map_picture(f, s, out);
    EXPECT_TRUE(out.indexes.empty());
    return status.reason;
  }
};

TEST_F(Mapping, UnchangedFilesGiveThePictureBack) {
  for (int repeat : {1, 2})
    for (bool indexed : {true, false}) {
      SCOPED_TRACE(testing::Message() << (indexed ? "indexed" : "colour") << ", rows x" << repeat);
      mapped_picture out;
      const put_status s = map_picture(indexed ? indexed_file(repeat) : colour_file(repeat), stored(), out);
      ASSERT_TRUE(s.ok()) << s.reason;
      EXPECT_EQ(out.indexes, indexes);
      EXPECT_EQ(out.table, colours);
      EXPECT_FALSE(out.table_changed());
    }
}

TEST_F(Mapping, SizeOtherThanStoredOrDoubledIsRefused) {
  picture_file f = indexed_file(2);
  f.height = 3;
  f.pixels.resize(12);
  EXPECT_EQ(refusal(f, stored()), "is 4 x 3: this picture takes 4 x 4 (as converted, each row twice) or 4 x 2");
  f = indexed_file();
  f.width = 2;
  EXPECT_EQ(refusal(f, stored()).substr(0, 8), "is 2 x 2");
}

TEST_F(Mapping, DoubledRowsThatDifferAreRefusedAtTheFirstPair) {
  picture_file f = indexed_file(2);
  f.pixels[3 * 4 + 1] = 9;  // row 3, the second of the second pair
  EXPECT_EQ(refusal(f, stored()),
            "row 3 differs from row 2: in a 4 x 4 picture each pair of rows must be alike (a 4 x 2 one is taken too)");
  picture_file c = colour_file(2);
  paint(c, 0, 1, rgb{1, 2, 3});
  EXPECT_EQ(refusal(c, stored()).substr(0, 25), "row 1 differs from row 0:");
}

TEST_F(Mapping, IndexedFileGivesItsIndexes) {
  picture_file f = indexed_file(2);
  f.pixels[0] = f.pixels[4] = 15;  // pixel (0, 0), both rows of the pair
  mapped_picture out;
  ASSERT_TRUE(map_picture(f, stored(), out).ok());
  EXPECT_EQ(out.indexes[0], 15);
  EXPECT_EQ(out.table, colours);
}

TEST_F(Mapping, FourBitPictureTakesIndexesBelowSixteen) {
  picture_file f = indexed_file(2, 256);
  mapped_picture out;
  EXPECT_TRUE(map_picture(f, stored(), out).ok()) << "an 8-bit file whose indexes are below 16";
  f.pixels[2 * 4 + 3] = f.pixels[3 * 4 + 3] = 16;
  EXPECT_EQ(refusal(f, stored()), "pixel (3, 2) has index 16: a 16-colour picture takes indexes 0 to 15");
}

TEST_F(Mapping, ChangedTableEntriesAreNarrowedKeepingBitFifteen) {
  picture_file f = indexed_file(1, 6);  // the first six entries; the rest of the table stays
  f.table[0] = rgb{255, 0, 0};  // entry 0 has bit 15 set
  f.table[1] = rgb{0, 255, 8};  // entry 1 has it clear
  f.table[2] = rgb{0, 0, 0};    // black: bit 15 set
  f.table[4] = rgb{f.table[4].r, f.table[4].g, static_cast<uint8_t>(f.table[4].b + 1)};  // narrows to the same
  mapped_picture out;
  ASSERT_TRUE(map_picture(f, stored(), out).ok());
  table want = colours;
  want[0] = ps(31, 0, 0, true);
  want[1] = ps(0, 31, 1);
  want[2] = 0x8000;
  EXPECT_EQ(out.table, want);
  EXPECT_EQ(out.table_entries_changed, 3);
  EXPECT_EQ(out.indexes, indexes);
}

TEST_F(Mapping, ColourFileKeepsUnchangedIndexesAndTakesTheFirstEntryElsewhere) {
  picture_file f = colour_file();
  paint(f, 0, 0, widen_ps_colour(colours[5]));  // was index 0: the colour of entries 1 and 5
  paint(f, 2, 1, widen_ps_colour(colours[9]));
  mapped_picture out;
  ASSERT_TRUE(map_picture(f, stored(), out).ok());
  bytes want = indexes;
  want[0] = 1;  // the first entry of that colour
  want[6] = 9;
  EXPECT_EQ(out.indexes, want) << "pixel (1, 0) keeps index 5, pixel (1, 1) index 1";
  EXPECT_FALSE(out.table_changed());
}

TEST_F(Mapping, ColourTheTableDoesNotHoldIsRefused) {
  picture_file f = colour_file(2);
  paint(f, 3, 2, rgb{0x12, 0xab, 0x0f});
  paint(f, 3, 3, rgb{0x12, 0xab, 0x0f});
  EXPECT_EQ(refusal(f, stored()), "pixel (3, 2) is #12ab0f, a colour the picture's colour table does not hold");
}

TEST_F(Mapping, OddFourBitWidthKeepsItsLastColumn) {
  stored_picture s = stored();
  s.width = 3;
  const bytes three = {1, 2, 0, 4, 5, 0};
  s.indexes = three;
  picture_file f;
  f.width = 3;
  f.height = 2;
  f.indexed = true;
  f.table = indexed_file().table;
  f.pixels = three;
  mapped_picture out;
  EXPECT_TRUE(map_picture(f, s, out).ok());
  f.pixels[5] = 7;
  EXPECT_EQ(refusal(f, s).substr(0, 62), "pixel (2, 1) lies in the last column of an odd-width 16-colour");
}

TEST_F(Mapping, ChangesPastTheBytesHeldAreRefused) {
  stored_picture s = stored(8);
  s.pixel_bytes_held = 6;
  s.table_bytes_held = 3;  // colour 0 and the low byte of colour 1
  picture_file f = indexed_file(2);
  f.pixels[2 * 4 + 1] = f.pixels[3 * 4 + 1] = 9;  // pixel (1, 1): byte 5, held
  mapped_picture out;
  EXPECT_TRUE(map_picture(f, s, out).ok());
  f.pixels[2 * 4 + 2] = f.pixels[3 * 4 + 2] = 9;  // pixel (2, 1): byte 6, past the end
  EXPECT_EQ(refusal(f, s), "pixel (2, 2) is changed, but the archive ends before it (it holds 6 of the picture's 8 "
                           "pixel bytes)");

  f = indexed_file();
  f.table[1] = widen_ps_colour(static_cast<uint16_t>((colours[1] & 0xFF00) | 0x07));  // the low byte only
  EXPECT_TRUE(map_picture(f, s, out).ok());
  f.table[1] = widen_ps_colour(static_cast<uint16_t>(colours[1] ^ 0x0400));
  EXPECT_EQ(refusal(f, s), "colour 1 of the table is changed, but the archive ends before it (it holds 3 of the "
                           "table's 32 bytes)");
}

}  // namespace
