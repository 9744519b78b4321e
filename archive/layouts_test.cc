// What each layout writes: the catalogue of an archive, converted.
#include <cerrno>
#include <cstdio>
#include <span>
#include <tuple>

#include "archive/layout_table.h"
#include "archive/test_fixtures.h"
#include "archive/tim_offsets.h"

namespace archive_test {
namespace {

using LayoutTest = ArchiveTest;

std::string numbered(const char* base, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "%.6s%02x.bmp", base, index);
  return name;
}

// The base name of `file`, as the pictures are named after it.
std::string base_of(const char* file) { return fs::path(file).stem().string(); }

struct table_layout {
  const char* file;
  const tim_table* table;
};

const table_layout table_layouts[] = {
    {"BJ.DAT", &tim_pair_table},      {"JOKER.DAT", &tim_pair_table}, {"MEMO.DAT", &memo_table},
    {"PLYCHG.DAT", &plychg_table},    {"SAVELOAD.DAT", &saveload_table}, {"SLIDE1.DAT", &slide1_table},
    {"SUIRI.DAT", &suiri_table},      {"TEL.DAT", &tel_table},
};

// A small TIM of its own colours and pixels at every entry (each shorter than
// the 608 bytes between the closest entries).
std::vector<tim_image> place_tims(const table_layout& l, std::vector<std::pair<uint32_t, bytes>>* parts) {
  std::vector<tim_image> tims;
  for (int i = 0; i < l.table->entries; ++i) {
    tims.push_back(make_tim({.flags = uint16_t(i % 2 ? 9 : 8), .units = uint16_t(1 + i % 3), .rows = 2,
                             .seed = unsigned(i + 1)}));
    parts->push_back({l.table->offsets[i], tims.back().data});
  }
  return tims;
}

TEST_F(LayoutTest, TableLayoutsReadATimAtEveryEntry) {
  for (const table_layout& l : table_layouts) {
    SCOPED_TRACE(l.file);
    empty_out();
    std::vector<std::pair<uint32_t, bytes>> parts;
    const std::vector<tim_image> tims = place_tims(l, &parts);
    const std::string path = archive(l.file);
    write_archive(path, parts);
    EXPECT_EQ(convert(path), outcome::go_on);
    ASSERT_EQ(written().size(), tims.size());
    for (size_t i = 0; i < tims.size(); ++i) {
      SCOPED_TRACE(i);
      expect_shows(read_bmp(out(numbered(base_of(l.file).c_str(), i))), tims[i], 0);
    }
    expect_clean_end();
  }
}

TEST_F(LayoutTest, Slide1OffsetsFollowTheirRule) {
  ASSERT_EQ(slide1_table.entries, 34);
  for (int k = 0; k < 34; ++k)
    EXPECT_EQ(slide1_table.offsets[k], k <= 4 ? k * 76864u : 307456u + (k - 4) * 64544u) << k;
}

TEST_F(LayoutTest, TimPairReadsTheSecondTimAtItsOffsetWhateverTheFirstDeclares) {
  // The first TIM claims a colour block and pixel rows that run past 154144.
  tim_image first = make_tim({.flags = 9, .units = 2, .rows = 2});
  put16(first.data, 8 + get32(first.data, 8) + 10, 512);
  put16(first.data, 8 + get32(first.data, 8) + 8, 1024);
  const tim_image second = make_tim({.flags = 8, .units = 3, .rows = 3, .seed = 9});
  const std::string path = archive("BJ.DAT");
  write_archive(path, {{0, first.data}, {154144, second.data}});
  convert(path);
  EXPECT_EQ(written(), (std::set<std::string>{"BJ00.bmp", "BJ01.bmp"}));
  expect_shows(read_bmp(out("BJ01.bmp")), second, 0);
  expect_clean_end();
}

TEST_F(LayoutTest, EntriesThatAreNotTimsAreSkippedAndLaterEntriesKeepTheirIndexes) {
  std::vector<std::pair<uint32_t, bytes>> parts;
  std::vector<tim_image> tims = place_tims(table_layouts[2], &parts);  // MEMO
  put16(parts[2].second, 4, 2);                                        // a 16-bit TIM
  parts[4].second.assign(parts[4].second.size(), 0);                   // nothing at all
  const std::string path = archive("MEMO.DAT");
  write_archive(path, parts);
  convert(path);
  EXPECT_EQ(written(), (std::set<std::string>{"MEMO00.bmp", "MEMO01.bmp", "MEMO03.bmp", "MEMO05.bmp",
                                              "MEMO06.bmp", "MEMO07.bmp"}));
  expect_shows(read_bmp(out("MEMO05.bmp")), tims[5], 0);
}

// What a table layout writes when its entries hold TIMs of `tables` colour
// tables each (0: no TIM there), and which entry and table each file shows.
struct numbering_case {
  const char* file;
  const tim_table* table;
  std::vector<int> tables;
  std::vector<std::tuple<std::string, int, int>> pictures;  // name, entry, table
};
void PrintTo(const numbering_case& c, std::ostream* os) { *os << c.file; }

class ExtraPictureNumbers : public ArchiveTest, public ::testing::WithParamInterface<numbering_case> {};

// Every file the plain numbering (entry i's tables as i, i + 1, ...) leaves on
// disk keeps its name; only a picture that a later entry would write over
// moves, to the first number past all the archive uses, in the order met.
TEST_P(ExtraPictureNumbers, KeepEveryNameTheyCanAndLoseNoPicture) {
  const numbering_case& c = GetParam();
  std::vector<tim_image> tims;
  std::vector<std::pair<uint32_t, bytes>> parts;
  for (size_t i = 0; i < c.tables.size(); ++i) {
    tims.push_back(make_tim({.flags = uint16_t(i % 2 ? 9 : 8), .units = 2, .rows = 2,
                             .declared_tables = uint16_t(c.tables[i]), .seed = unsigned(i + 1)}));
    if (c.tables[i] > 0) parts.push_back({c.table->offsets[i], tims.back().data});
  }
  const std::string path = archive(c.file);
  write_archive(path, parts);
  convert(path);
  std::set<std::string> names;
  for (const auto& [name, entry, table] : c.pictures) {
    SCOPED_TRACE(name);
    names.insert(name);
    expect_shows(read_bmp(out(name)), tims[entry], table);
  }
  EXPECT_EQ(written(), names);
  expect_clean_end();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraPictureNumbers,
    ::testing::Values(
        // Entry 3 of three tables, entry 4 no TIM: MEMO04 stays entry 3's second table.
        numbering_case{"MEMO.DAT", &memo_table, {1, 1, 1, 3, 0, 1, 1, 1},
                       {{"MEMO00.bmp", 0, 0}, {"MEMO01.bmp", 1, 0}, {"MEMO02.bmp", 2, 0},
                        {"MEMO03.bmp", 3, 0}, {"MEMO04.bmp", 3, 1}, {"MEMO05.bmp", 5, 0},
                        {"MEMO06.bmp", 6, 0}, {"MEMO07.bmp", 7, 0}, {"MEMO08.bmp", 3, 2}}},
        // The second TIM's tables keep 01 and 02; the first TIM's move past them.
        numbering_case{"BJ.DAT", &tim_pair_table, {3, 2},
                       {{"BJ00.bmp", 0, 0}, {"BJ01.bmp", 1, 0}, {"BJ02.bmp", 1, 1},
                        {"BJ03.bmp", 0, 1}, {"BJ04.bmp", 0, 2}}},
        // The last entry's tables run past the table; spares come after them.
        numbering_case{"TEL.DAT", &tel_table, {2, 1, 3},
                       {{"TEL00.bmp", 0, 0}, {"TEL01.bmp", 1, 0}, {"TEL02.bmp", 2, 0},
                        {"TEL03.bmp", 2, 1}, {"TEL04.bmp", 2, 2}, {"TEL05.bmp", 0, 1}}},
        // A missing first entry: its number is simply unused.
        numbering_case{"JOKER.DAT", &tim_pair_table, {0, 2},
                       {{"JOKER01.bmp", 1, 0}, {"JOKER02.bmp", 1, 1}}}),
    [](const ::testing::TestParamInfo<numbering_case>& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

TEST_F(LayoutTest, SingleTimKeepsTheArchiveNameForOneTable) {
  const tim_image one = make_tim({.flags = 9, .units = 3, .rows = 2});
  std::string path = archive("Config.dat");
  write_archive(path, {{0, one.data}});
  convert(path);
  EXPECT_EQ(written(), std::set<std::string>{"Config.bmp"});
  expect_shows(read_bmp(out("Config.bmp")), one, 0);

  empty_out();
  const tim_image three = make_tim({.declared_tables = 3});
  path = archive("JUKE.DAT");
  write_archive(path, {{0, three.data}});
  convert(path);
  EXPECT_EQ(written(), (std::set<std::string>{"JUKE00.bmp", "JUKE01.bmp", "JUKE02.bmp"}));
  expect_shows(read_bmp(out("JUKE02.bmp")), three, 2);
  expect_clean_end();
}

// A raw record: a colour table of `colours` entries, then pixel bytes.
struct raw_record {
  bytes data;
  std::vector<uint16_t> table;
};

raw_record make_raw(int colours, size_t pixel_bytes, unsigned seed) {
  raw_record r;
  for (int i = 0; i < colours; ++i) {
    r.table.push_back(ps_colour((i + seed) % 32, (2 * i + seed) % 32, (31 - i % 32)));
    put16(r.data, i * 2, r.table.back());
  }
  for (size_t i = 0; i < pixel_bytes; ++i) r.data.push_back((i * 7 + i / 13 + seed) % (colours == 16 ? 256 : colours));
  return r;
}

// Checks a picture of a raw record: its colours, and its pixels taken from
// `pixels` (packed as the archive holds them).
void expect_raw_picture(const bmp_picture& bmp, const std::vector<uint16_t>& table, const uint8_t* pixels,
                        int width, int height, int bits) {
  tim_image expected;
  expected.width = width;
  expected.height = height;
  expected.tables = {table};
  for (int i = 0; i < width * height; ++i)
    expected.pixels.push_back(bits == 8 ? pixels[i] : (i % 2 ? pixels[i / 2] >> 4 : pixels[i / 2] & 15));
  EXPECT_EQ(bmp.bits, bits);
  expect_shows(bmp, expected, 0);
}

TEST_F(LayoutTest, ItemReadsItsRecordsBackToBack) {
  std::vector<raw_record> records;
  std::vector<std::pair<uint32_t, bytes>> parts;
  for (int i = 0; i < 28; ++i) {
    records.push_back(make_raw(16, 56 * 56, i));
    parts.push_back({uint32_t(i * 3168), records.back().data});
  }
  const std::string path = archive("ITEM.DAT");
  write_archive(path, parts);
  convert(path);
  ASSERT_EQ(written().size(), 28u);
  for (int i = 0; i < 28; ++i) {
    SCOPED_TRACE(i);
    expect_raw_picture(read_bmp(out(numbered("ITEM", i))), records[i].table, records[i].data.data() + 32, 112,
                       56, 4);
  }
  expect_clean_end();
}

// BG and HITO archives that end early: the records they hold come out, the
// ones past the end come out black, and every picture number is written.
TEST_F(LayoutTest, BgAndHitoCutShortStillWriteEveryPicture) {
  const raw_record bg0 = make_raw(256, 92160, 1), bg1 = make_raw(256, 92160, 2);
  std::string path = archive("bg.dat");
  write_archive(path, {{0, bg0.data}, {92672, bg1.data}});
  EXPECT_EQ(convert(path), outcome::go_on);
  EXPECT_EQ(written().size(), 184u);
  expect_raw_picture(read_bmp(out("bg00.bmp")), bg0.table, bg0.data.data() + 512, 640, 144, 8);
  expect_raw_picture(read_bmp(out("bg01.bmp")), bg1.table, bg1.data.data() + 512, 640, 144, 8);
  const bytes zeros(92160, 0);
  expect_raw_picture(read_bmp(out("bgb7.bmp")), std::vector<uint16_t>(256, 0), zeros.data(), 640, 144, 8);

  empty_out();
  const raw_record hito = make_raw(256, 46080 + 32768, 3);
  path = archive("HITO.DAT");
  write_archive(path, {{0, hito.data}, {79360, bytes(100, 0x55)}});
  EXPECT_EQ(convert(path), outcome::go_on);
  EXPECT_EQ(written().size(), 780u);
  expect_raw_picture(read_bmp(out("HITO00.bmp")), hito.table, hito.data.data() + 512, 320, 144, 8);
  expect_raw_picture(read_bmp(out("HITO01.bmp")), hito.table, hito.data.data() + 512 + 46080, 256, 128, 8);
  EXPECT_TRUE(read_bmp(out("HITO30b.bmp")).ok);
  expect_clean_end();
}

// A missing archive opens under no layout: the catalogue says why (the walk
// turns it into the run's end), holds nothing open and nothing is written.
TEST_F(LayoutTest, AnArchiveThatCannotBeOpenedSaysWhy) {
  const std::string missing = (root_ / "in" / "NONE.DAT").string();
  for (const layout_name& row : std::span(layout_names, layout_name_count)) {
    SCOPED_TRACE(row.name);
    archive_catalogue catalogue;
    int error = 0;
    EXPECT_FALSE(catalogue_open(*ctx_.io.stream, missing.c_str(), *row.layout, &catalogue, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_STREQ(ctx_.io.system->error_text(error), "No such file or directory");
    EXPECT_EQ(catalogue.stream, nullptr);
    EXPECT_TRUE(catalogue.pictures.empty());
  }
  EXPECT_TRUE(written().empty());
  expect_clean_end();
}

}  // namespace
}  // namespace archive_test
