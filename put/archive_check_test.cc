#include "put/archive_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "put/ps_colour.h"
#include "stream/le_bytes.h"

namespace {

TEST(ArchiveCheck, TheSummaryCountsInWords) {
  struct {
    int files, replaced, tables, entries, refused;
    std::vector<std::string> with;
    bool written;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, 0, {}, true, "no files: nothing changed"},
      {184, 0, 0, 0, 0, {}, true, "184 files: nothing changed"},
      {1, 1, 0, 0, 0, {}, true, "1 file: 1 picture replaced"},
      {10, 2, 1, 3, 0, {}, true, "10 files: 2 pictures replaced, 1 colour table (3 entries) changed"},
      {2, 1, 1, 1, 0, {}, true, "2 files: 1 picture replaced, 1 colour table (1 entry) changed"},
      {1, 1, 1, 2, 0, {"HITO01.bmp"}, true,
       "1 file: 1 picture replaced, 1 colour table (2 entries) changed; HITO01.bmp changes with it"},
      {1, 1, 0, 0, 0, {"JUKE01.bmp", "JUKE02.bmp"}, true,
       "1 file: 1 picture replaced; JUKE01.bmp and JUKE02.bmp change with it"},
      {2, 2, 0, 0, 0, {"BJ03.bmp"}, true, "2 files: 2 pictures replaced; BJ03.bmp changes with them"},
      {6, 3, 2, 9, 2, {}, true, "2 of 6 files refused"},
      {6, 3, 2, 9, 0, {"X.bmp"}, false, "6 files: nothing written"},
      {0, 0, 0, 0, 0, {}, false, "no files: nothing written"},
  };
  for (const auto& c : cases) {
    archive_check check;
    check.files = c.files;
    check.pictures_replaced = c.replaced;
    check.tables_changed = c.tables;
    check.entries_changed = c.entries;
    check.refused = c.refused;
    check.changing_with = c.with;
    EXPECT_EQ(describe_check(check, c.written), c.text);
  }
}

}  // namespace

namespace {

// Two 8 x 2 pictures of 8 bits that share one table of 16 colours, as a
// HITO record's do: A shows entries 0 to 7, twice; B shows entry 0 and 9 to
// 15 in its first row, 8 to 15 in its second. Every entry is in use, most
// twice, and no two entries are alike.
struct SharedTableCheck : ::testing::Test {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(32 + 16 + 16);
  archive_catalogue catalogue;
  std::map<std::string, picture_file> files;
  std::vector<picture_offer> offers = std::vector<picture_offer>(2);

  void SetUp() override {
    for (int i = 0; i < 16; ++i)
      write_le16(&bytes[2 * static_cast<size_t>(i)], static_cast<uint16_t>((i + 1) | (31 - i) << 5));
    for (int x = 0; x < 16; ++x) {
      bytes[32 + static_cast<size_t>(x)] = static_cast<uint8_t>(x % 8);
      bytes[48 + static_cast<size_t>(x)] = static_cast<uint8_t>(8 + x % 8);
    }
    bytes[48] = 0;  // B shows entry 0 too
    std::snprintf(catalogue.path, sizeof catalogue.path, "game/HITO.DAT");
    std::snprintf(catalogue.name, sizeof catalogue.name, "HITO");
    catalogue.size = static_cast<int64_t>(bytes.size());
    for (int k = 0; k < 2; ++k) {
      catalogue_picture p;
      p.pixels_at = 32 + 16 * k;
      p.table_at = 0;
      p.bytes_held = 16 + 32;
      p.number = k;
      p.width = 8;
      p.height = 2;
      p.colours = 16;
      catalogue.pictures.push_back(p);
    }
  }

  // The picture as -c writes it: indexed, the table widened, at the archive's height.
  picture_file as_converted(int k) const {
    picture_file f;
    f.width = 8;
    f.height = 2;
    f.indexed = true;
    for (int i = 0; i < 16; ++i) {
      const rgb c = widen_ps_colour(read_le16(&bytes[2 * static_cast<size_t>(i)]));
      f.table.push_back(rgba{c.r, c.g, c.b, 255});
    }
    f.pixels.assign(bytes.begin() + 32 + 16 * k, bytes.begin() + 48 + 16 * k);
    return f;
  }

  void give(int k, picture_file f) {
    const std::string name = k == 0 ? "pics/HITO00.bmp" : "pics/HITO01.bmp";
    files[name] = std::move(f);
    offers[static_cast<size_t>(k)].path = name;
  }

  archive_check check(std::vector<put_problem>& problems) {
    archive_check out;
    const original_reader original = [&](int64_t at, std::span<uint8_t> out_bytes) {
      for (size_t i = 0; i < out_bytes.size(); ++i)
        out_bytes[i] = at + static_cast<int64_t>(i) < catalogue.size ? bytes[static_cast<size_t>(at) + i] : 0;
    };
    const picture_reader reader = [&](const std::string& path, const picture_size&, picture_file& f) {
      f = files.at(path);
      return put_status{};
    };
    check_archive(catalogue, original, offers, reader, out, problems);
    return out;
  }
};

TEST_F(SharedTableCheck, APaletteEditedInPlaceNamesThePictureThatShowsTheEntry) {
  picture_file a = as_converted(0);
  a.table[0] = rgba{255, 0, 0, 255};  // entry 0, which B shows too
  give(0, a);
  std::vector<put_problem> problems;
  const archive_check c = check(problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(describe_check(c, true), "1 file: 1 picture replaced, 1 colour table (1 entry) changed; HITO01.bmp changes with it");
}

// A colour file, so taken by colour: a new colour, and every entry in use.
picture_file colour_file_of(const picture_file& indexed) {
  picture_file f = indexed;
  f.indexed = false;
  f.table.clear();
  f.pixels.clear();
  for (int y = 0; y < indexed.height; ++y)
    for (int x = 0; x < indexed.width; ++x) {
      const rgba c = indexed.colour_at(x, y);
      f.pixels.insert(f.pixels.end(), {c.r, c.g, c.b, 255});
    }
  return f;
}

TEST_F(SharedTableCheck, ANewColourWithoutAFreeEntryNamesThePictureThatSharesTheTable) {
  picture_file b = colour_file_of(as_converted(1));
  b.pixels[4] = 255, b.pixels[5] = 0, b.pixels[6] = 0;  // pixel (1, 0) red
  give(1, b);
  std::vector<put_problem> problems;
  check(problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, "pics/HITO01.bmp");
  EXPECT_EQ(problems[0].reason.rfind("pixel (1, 0) is #ff0000, a colour the picture's colour table does not hold, and no "
                                     "entry is free for it (1 new colour, 0 free entries): the table is shared with "
                                     "HITO00.bmp, whose pixels use the other entries",
                                     0),
            0u)
      << problems[0].reason;
}

// B, mapped by colour, still shows entry 0's colour where A's palette changes
// it in place: no entry is free to hold it, and no two entries are alike to
// free one, so both files are refused.
TEST_F(SharedTableCheck, AColourTakenAwayByAnInPlaceEditRefusesBoth) {
  picture_file a = as_converted(0);
  a.table[0] = rgba{255, 0, 0, 255};
  give(0, a);
  picture_file b = as_converted(1);
  b.pixels[1] = 5;  // pixel (1, 0) painted in a colour the table holds
  give(1, colour_file_of(b));
  std::vector<put_problem> problems;
  check(problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].file, "pics/HITO01.bmp");
  EXPECT_EQ(problems[0].reason.rfind("pixel (0, 0) is #", 0), 0u) << problems[0].reason;
  EXPECT_NE(problems[0].reason.find("once HITO00.bmp changes the colour table the pictures share"), std::string::npos);
  EXPECT_EQ(problems[1].file, "pics/HITO00.bmp");
  EXPECT_EQ(problems[1].reason, "changes colours of the table it shares with HITO01.bmp, whose pixels show them as they were");
}

}  // namespace
