#include "put/mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "put/ps_colour.h"

namespace {

using bytes = std::vector<uint8_t>;
using table = std::vector<uint16_t>;

uint16_t ps(unsigned r, unsigned g, unsigned b, bool bit15 = false) {
  return static_cast<uint16_t>(r | g << 5 | b << 10 | (bit15 ? 0x8000 : 0));
}

rgba shown(uint16_t colour, uint8_t alpha = 255) {
  const rgb c = widen_ps_colour(colour);
  return rgba{c.r, c.g, c.b, alpha};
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

// A 4 x 2 picture of 4 bits that uses entries 0 to 7 of its 16; entries 1 and
// 5 hold the same colour, and entries 8 to 15 are free.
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

  // The picture as -c writes it, its rows `repeat` times each: the whole
  // table as the palette (`entries` of it; past 16, another colour).
  picture_file indexed_file(int repeat = 1, size_t entries = 16) const {
    picture_file f;
    f.width = 4;
    f.height = 2 * repeat;
    f.indexed = true;
    for (size_t i = 0; i < entries; ++i) f.table.push_back(shown(i < 16 ? colours[i] : ps(1, 2, 3)));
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
        const rgba c = indexed.colour_at(x, y);
        f.pixels.insert(f.pixels.end(), {c.r, c.g, c.b, c.a});
      }
    return f;
  }

  // The indexed file with its palette made anew, as an editor makes it: the
  // colours the pixels show, each once, in `order` (first seen, or reversed),
  // then `padding` black entries.
  picture_file regenerated_file(bool reversed, size_t padding = 0) const {
    const picture_file c = colour_file();
    picture_file f = c;
    f.indexed = true;
    f.pixels.clear();
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (std::find(f.table.begin(), f.table.end(), c.colour_at(x, y)) == f.table.end())
          f.table.push_back(c.colour_at(x, y));
    if (reversed) std::reverse(f.table.begin(), f.table.end());
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        f.pixels.push_back(static_cast<uint8_t>(std::find(f.table.begin(), f.table.end(), c.colour_at(x, y)) -
                                                f.table.begin()));
    f.table.resize(f.table.size() + padding, rgba{0, 0, 0, 255});
    return f;
  }

  static void paint(picture_file& f, int x, int y, rgba c) {
    uint8_t* p = f.pixels.data() + (static_cast<size_t>(y) * f.width + x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }

  std::string refusal(const picture_file& f, const stored_picture& s) const {
    mapped_picture out;
    const put_status status = map_picture(f, s, out);
    EXPECT_TRUE(out.indexes.empty());
    return status.reason;
  }
};

// However an editor saves the picture unedited, its indexes and table come
// back as the archive holds them: duplicate entries stay as they were.
TEST_F(Mapping, UnchangedFilesGiveThePictureBackWhateverThePalette) {
  struct unchanged_case {
    const char* what;
    std::function<picture_file()> file;
  } cases[] = {
      {"indexed, as converted", [&] { return indexed_file(2); }},
      {"indexed, the archive's height", [&] { return indexed_file(1); }},
      {"colour", [&] { return colour_file(2); }},
      {"a palette of the colours shown, in their order", [&] { return regenerated_file(false); }},
      {"the same, reversed", [&] { return regenerated_file(true); }},
      {"the same, padded to 256 with black", [&] { return regenerated_file(true, 249); }},
      {"a palette shrunk to the first eight entries", [&] { return indexed_file(1, 8); }},
      {"colour with an alpha that says nothing", [&] {
         picture_file f = colour_file();
         f.alpha = true;
         return f;
       }},
  };
  for (const unchanged_case& c : cases) {
    SCOPED_TRACE(c.what);
    mapped_picture out;
    const put_status s = map_picture(c.file(), stored(), out);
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
  paint(c, 0, 1, rgba{1, 2, 3, 255});
  EXPECT_EQ(refusal(c, stored()).substr(0, 25), "row 1 differs from row 0:");
}

// Pixels painted in colours the table holds take the first entry of their
// colour (exactly, or the nearest 15 bits); unpainted ones keep theirs.
TEST_F(Mapping, PaintedPixelsTakeTheFirstEntryOfTheirColour) {
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "colour");
    picture_file f = indexed ? indexed_file() : colour_file();
    if (indexed) {
      f.pixels[0] = 5;   // was 0: the colour of entries 1 and 5
      f.pixels[6] = 9;   // was 6
      f.pixels[7] = 12;  // was 7
      f.table[12] = shown(colours[10]);
      f.table[12].b ^= 1;  // near entry 10's colour, which it narrows to
    } else {
      paint(f, 0, 0, shown(colours[5]));
      paint(f, 2, 1, shown(colours[9]));
      rgba near = shown(colours[10]);
      near.b ^= 1;
      paint(f, 3, 1, near);
    }
    mapped_picture out;
    ASSERT_TRUE(map_picture(f, stored(), out).ok());
    bytes want = indexes;
    want[0] = 1;  // the first entry of that colour
    want[6] = 9;
    want[7] = 10;
    EXPECT_EQ(out.indexes, want) << "pixel (1, 0) keeps index 5, pixel (1, 1) index 1";
    EXPECT_EQ(out.table, colours);
  }
}

// A palette edited in place (its order kept, most entries as they were)
// changes those entries: narrowed, bit 15 kept, black with bit 15 set.
TEST_F(Mapping, APaletteEditedInPlaceChangesItsEntries) {
  picture_file f = indexed_file(1, 16);
  f.table[0] = rgba{255, 0, 0, 255};  // entry 0 has bit 15 set
  f.table[1] = rgba{0, 255, 8, 255};  // entry 1 has it clear
  f.table[2] = rgba{0, 0, 0, 255};    // black: bit 15 set
  f.table[4].b ^= 1;                  // narrows to the same
  f.table[12] = rgba{8, 8, 8, 255};   // an entry no pixel shows is not read
  mapped_picture out;
  ASSERT_TRUE(map_picture(f, stored(), out).ok());
  EXPECT_TRUE(out.in_place);
  table want = colours;
  want[0] = ps(31, 0, 0, true);
  want[1] = ps(0, 31, 1);
  want[2] = 0x8000;
  EXPECT_EQ(out.table, want);
  EXPECT_EQ(out.table_entries_changed, 3);
  EXPECT_EQ(out.indexes, indexes);
  // In place, a 16-colour picture's indexes stay below 16.
  f.pixels[3] = 16;
  f.table.resize(17, rgba{1, 2, 3, 255});
  ASSERT_TRUE(map_picture(f, stored(), out).ok());
  EXPECT_FALSE(out.in_place) << "taken by colour instead";
}

// New colours in a palette of another order, or in a colour file, take the
// entries no pixel uses (here those the painted pixels leave too), in order;
// a colour shown twice takes one.
TEST_F(Mapping, NewColoursTakeFreeEntries) {
  picture_file f = regenerated_file(true);
  f.table.push_back(rgba{255, 0, 0, 255});
  f.table.push_back(rgba{0, 0, 255, 255});
  f.pixels[1] = 7;  // was entry 5, which repeats entry 1
  f.pixels[3] = 8;  // was entry 3
  f.pixels[6] = 7;  // was entry 6
  mapped_picture out;
  ASSERT_TRUE(map_picture(f, stored(), out).ok());
  EXPECT_FALSE(out.in_place);
  EXPECT_EQ(out.indexes, (bytes{0, 3, 2, 5, 4, 1, 3, 7}));
  table changed = colours;
  changed[3] = ps(31, 0, 0, true);  // each entry's bit 15 kept
  changed[5] = ps(0, 0, 31);
  EXPECT_EQ(out.table, changed);
}

// Every entry used twice: a pixel painted leaves its entry in use.
TEST_F(Mapping, ColoursWithoutAFreeEntryAreRefused) {
  bytes all(32);
  for (uint8_t i = 0; i < 32; ++i) all[i] = i % 16;
  stored_picture s = stored();
  s.width = 8;
  s.height = 4;
  s.indexes = all;
  picture_file f;
  f.width = 8;
  f.height = 4;
  for (uint8_t i = 0; i < 32; ++i) {
    const rgba c = shown(colours[i % 16]);
    f.pixels.insert(f.pixels.end(), {c.r, c.g, c.b, 255});
  }
  f.pixels[4 * 9] = 0x12, f.pixels[4 * 9 + 1] = 0xab, f.pixels[4 * 9 + 2] = 0x0f;
  EXPECT_EQ(refusal(f, s), "pixel (1, 1) is #12ab0f, a colour the picture's colour table does not hold, and no entry "
                           "is free for it (1 new colour, 0 free entries): its pixels use the others; use colours the "
                           "table holds, or keep the palette's order to change entries in place");
}

// Transparent is a colour of its own, held by entries 0x0000: a pixel made
// transparent takes one (a free entry becomes one where none is there), and
// opaque black never does. Where no pixel is transparent, alpha says
// nothing, and black over an entry 0x0000 stays as it is.
TEST_F(Mapping, TransparentIsAColourOfItsOwn) {
  struct alpha_case {
    const char* what;
    bool entries_transparent;  // 2 and 4 are 0x0000 (else colours), 3 is 0x8000
    bool exported;             // the file's alpha 0 where the entry is 0x0000 (else all opaque)
    std::function<void(picture_file&)> edit;
    bytes indexes;
  } cases[] = {
      {"as exported, with alpha", true, true, [](picture_file&) {}, {0, 5, 2, 3, 4, 1, 6, 7}},
      {"without alpha, black over 0x0000 stays", true, false, [](picture_file&) {}, {0, 5, 2, 3, 4, 1, 6, 7}},
      {"without alpha, black painted takes 0x8000", true, false,
       [](picture_file& f) { paint(f, 0, 0, rgba{0, 0, 0, 255}); }, {3, 5, 2, 3, 4, 1, 6, 7}},
      {"made transparent, it takes the first 0x0000", true, true,
       [](picture_file& f) { paint(f, 1, 0, rgba{9, 9, 9, 0}); }, {0, 2, 2, 3, 4, 1, 6, 7}},
      {"with alpha, opaque black over 0x0000 takes 0x8000", true, true,
       [](picture_file& f) { paint(f, 2, 0, rgba{0, 0, 0, 255}); }, {0, 5, 3, 3, 4, 1, 6, 7}},
      {"no 0x0000 entry: the first free entry becomes one", false, false,
       [](picture_file& f) { paint(f, 1, 0, rgba{0, 0, 0, 0}); }, {0, 5, 2, 3, 4, 1, 6, 7}},
  };
  for (const alpha_case& c : cases) {
    SCOPED_TRACE(c.what);
    colours[2] = c.entries_transparent ? 0x0000 : ps(2, 29, 1);
    colours[3] = 0x8000;
    colours[4] = c.entries_transparent ? 0x0000 : ps(4, 27, 2);
    picture_file f = colour_file();
    f.alpha = true;
    for (size_t at = 0; at < indexes.size() && c.exported; ++at)
      if (colours[indexes[at]] == 0) f.pixels[4 * at + 3] = 0;
    c.edit(f);
    mapped_picture out;
    const put_status s = map_picture(f, stored(), out);
    ASSERT_TRUE(s.ok()) << s.reason;
    bytes want = c.indexes;
    table want_table = colours;
    if (!c.entries_transparent) {
      want[1] = 5;  // entry 5 is left free by pixel (1, 0), and made transparent
      want_table[5] = 0x0000;
    }
    EXPECT_EQ(out.indexes, want);
    EXPECT_EQ(out.table, want_table);
  }
}

TEST_F(Mapping, APartlyTransparentPixelIsRefused) {
  picture_file f = colour_file();
  f.alpha = true;
  f.pixels[4 * 5 + 3] = 128;
  EXPECT_EQ(refusal(f, stored()), "pixel (1, 1) is partly transparent (alpha 128): a PlayStation pixel is shown whole "
                                  "or not at all; make it opaque (255) or transparent (0)");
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
  f.pixels[2 * 4 + 1] = f.pixels[3 * 4 + 1] = 7;  // pixel (1, 1): byte 5, held
  mapped_picture out;
  EXPECT_TRUE(map_picture(f, s, out).ok());
  f.pixels[2 * 4 + 2] = f.pixels[3 * 4 + 2] = 0;  // pixel (2, 1): byte 6, past the end
  EXPECT_EQ(refusal(f, s), "pixel (2, 2) is changed, but the archive ends before it (it holds 6 of the picture's 8 "
                           "pixel bytes)");

  f = indexed_file();
  f.table[1] = shown(static_cast<uint16_t>((colours[1] & 0xFF00) | 0x07));  // the low byte only
  EXPECT_TRUE(map_picture(f, s, out).ok());
  f.table[1] = shown(static_cast<uint16_t>(colours[1] ^ 0x0400));
  EXPECT_EQ(refusal(f, s), "colour 1 of the table is changed, but the archive ends before it (it holds 3 of the "
                           "table's 32 bytes)");
}

}  // namespace
