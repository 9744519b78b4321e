// What the catalogue of an archive holds, layout by layout: where each
// picture's pixels and colour table lie, how it is shown, how much of it the
// archive holds, and the archive's own facts.
#include "archive/catalogue.h"

#include <tuple>

#include "archive/test_fixtures.h"
#include "archive/tim_offsets.h"
#include "context/out_name.h"

namespace archive_test {
namespace {

// One picture as the test expects it; its file name stands for its number.
struct picture_want {
  std::string name;
  int entry, table, width, height, bits, colours;
  int64_t table_at, pixels_at, bytes_held;
  bool loads_table, draws;
};

using picture_fields = std::tuple<std::string, int, int, int, int, int, int, int64_t, int64_t, int64_t, bool, bool>;

picture_fields fields_of(const picture_want& w) {
  return {w.name,     w.entry,     w.table,      w.width,       w.height, w.bits, w.colours,
          w.table_at, w.pixels_at, w.bytes_held, w.loads_table, w.draws};
}

picture_fields fields_of(const archive_catalogue& catalogue, const catalogue_picture& p) {
  char name[out_name_max + 1];
  picture_name(catalogue, p, name);
  return {name,       p.entry,     p.table,      p.width,       p.height, p.bits, p.colours,
          p.table_at, p.pixels_at, p.bytes_held, p.loads_table, p.draws};
}

class CatalogueTest : public ArchiveTest {
 protected:
  // Writes `parts` as the archive `file` and reads its catalogue; the stream
  // is closed again, the list stays.
  void catalogue_of(const char* file, const std::vector<std::pair<uint32_t, bytes>>& parts,
                    archive_catalogue* catalogue) {
    const std::string path = archive(file);
    write_archive(path, parts);
    read_catalogue(path, catalogue);
    catalogue_close(catalogue);
  }
};

// Record layouts hold their records back to back, whatever the archive's size.
struct record_case {
  const char* file;
  int64_t size;  // bytes of the archive (zeros)
  size_t pictures;
  int64_t layout_reads;
  std::vector<std::pair<size_t, picture_want>> some;  // a place in the list, and what it holds
};

TEST_F(CatalogueTest, RecordLayoutsListEveryRecordWhereItLies) {
  const record_case cases[] = {
      // Record 0 whole, record 1 its table and 488 pixel bytes, the rest past the end.
      {"BG.DAT", 92672 + 1000, 184, 184 * 92672,
       {{0, {"BG00.bmp", 0, 0, 640, 144, 8, 256, 0, 512, 92672, true, true}},
        {1, {"BG01.bmp", 1, 0, 640, 144, 8, 256, 92672, 93184, 1000, true, true}},
        {183, {"BGb7.bmp", 183, 0, 640, 144, 8, 256, 183 * 92672, 183 * 92672 + 512, 0, true, true}}}},
      // The second picture of a record shares its table: loaded once, by the first.
      {"HITO.DAT", 512 + 46080 + 100, 780, 390 * 79360,
       {{0, {"HITO00.bmp", 0, 0, 320, 144, 8, 256, 0, 512, 46592, true, true}},
        {1, {"HITO01.bmp", 0, 0, 256, 128, 8, 256, 0, 46592, 612, false, true}},
        {2, {"HITO02.bmp", 1, 0, 320, 144, 8, 256, 79360, 79872, 0, true, true}},
        {779, {"HITO30b.bmp", 389, 0, 256, 128, 8, 256, 389 * 79360, 389 * 79360 + 46592, 0, false, true}}}},
      // Whole; the name keeps the file system's letter case.
      {"Item.dat", 88704, 28, 88704,
       {{0, {"Item00.bmp", 0, 0, 112, 56, 4, 16, 0, 32, 3168, true, true}},
        {27, {"Item1b.bmp", 27, 0, 112, 56, 4, 16, 27 * 3168, 27 * 3168 + 32, 3168, true, true}}}},
  };
  for (const record_case& c : cases) {
    SCOPED_TRACE(c.file);
    archive_catalogue catalogue;
    catalogue_of(c.file, {{0, bytes(static_cast<size_t>(c.size))}}, &catalogue);
    EXPECT_EQ(catalogue.size, c.size);
    EXPECT_EQ(catalogue.layout_reads, c.layout_reads);
    EXPECT_EQ(catalogue.entries, 0);
    EXPECT_EQ(catalogue.entries_past_end, 0);
    ASSERT_EQ(catalogue.pictures.size(), c.pictures);
    for (const auto& [at, want] : c.some) {
      SCOPED_TRACE(at);
      EXPECT_EQ(fields_of(catalogue, catalogue.pictures[at]), fields_of(want));
      EXPECT_EQ(catalogue.pictures[at].number, static_cast<int>(at));
    }
  }
  expect_clean_end();
}

// TIM layouts list each TIM's pictures, one per colour table, entry by entry.
struct tim_case {
  const char* what;
  const char* file;
  std::vector<std::pair<uint32_t, bytes>> parts;
  int64_t size, layout_reads;
  std::vector<bool> holds_tim;  // entry by entry
  int entries_past_end;
  std::vector<picture_want> pictures;
};
void PrintTo(const tim_case& c, std::ostream* os) { *os << c.what; }

// Beside small_4bit_tim (pixels from 32 + 32 x tables), an 8-bit TIM of
// 6 x 2: one table of 512 bytes from 20, 12 pixel bytes from 544.
bytes tim8() { return make_tim({.flags = 9, .units = 3, .rows = 2}).data; }

class TimLayouts : public CatalogueTest, public ::testing::WithParamInterface<tim_case> {};

TEST_P(TimLayouts, ListEachTimsPicturesAndTheEntriesThatHoldNone) {
  const tim_case& c = GetParam();
  archive_catalogue catalogue;
  catalogue_of(c.file, c.parts, &catalogue);
  EXPECT_EQ(catalogue.size, c.size);
  EXPECT_EQ(catalogue.layout_reads, c.layout_reads);
  EXPECT_EQ(catalogue.entries, static_cast<int>(c.holds_tim.size()));
  EXPECT_EQ(std::vector<bool>(catalogue.entry_holds_tim, catalogue.entry_holds_tim + catalogue.entries),
            c.holds_tim);
  EXPECT_EQ(catalogue.entries_past_end, c.entries_past_end);
  std::vector<picture_fields> got, want;
  for (const catalogue_picture& p : catalogue.pictures) got.push_back(fields_of(catalogue, p));
  for (const picture_want& p : c.pictures) want.push_back(fields_of(p));
  EXPECT_EQ(got, want);
  expect_clean_end();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimLayouts,
    ::testing::Values(
        tim_case{"one table: the archive's name", "CONFIG.DAT", {{0, tim8()}}, 556, 556, {true}, 0,
                 {{"CONFIG.bmp", 0, 0, 6, 2, 8, 256, 20, 544, 524, true, true}}},
        // Each later table recolours the pixels drawn for the first.
        tim_case{"three tables: numbered", "JUKE.DAT", {{0, small_4bit_tim(3)}}, 140, 140, {true}, 0,
                 {{"JUKE00.bmp", 0, 0, 8, 3, 4, 16, 20, 128, 44, true, true},
                  {"JUKE01.bmp", 0, 1, 8, 3, 4, 16, 52, 128, 44, true, false},
                  {"JUKE02.bmp", 0, 2, 8, 3, 4, 16, 84, 128, 44, true, false}}},
        tim_case{"pixels past the end", "SLOT.DAT", {{0, cut_to(tim8(), 550)}}, 550, 556, {true}, 0,
                 {{"SLOT.bmp", 0, 0, 6, 2, 8, 256, 20, 544, 518, true, true}}},
        tim_case{"no TIM inside the archive", "TITLE.DAT", {{0, bytes(100, 0x10)}}, 100, 0, {false}, 0, {}},
        tim_case{"an empty archive", "TITLE.DAT", {}, 0, 20, {false}, 1, {}},
        // Entries 1, 2 and 4 hold no TIM; 6 and 7 start past the end, so the
        // layout reads entry 7's header.
        tim_case{"a table layout", "MEMO.DAT",
                 {{0, small_4bit_tim(1)}, {49536, small_4bit_tim(2)}, {220192, tim8()}}, 220748, 528480 + 20,
                 {true, false, false, true, false, true, false, false}, 2,
                 {{"MEMO00.bmp", 0, 0, 8, 3, 4, 16, 20, 64, 44, true, true},
                  {"MEMO03.bmp", 3, 0, 8, 3, 4, 16, 49556, 49632, 44, true, true},
                  {"MEMO04.bmp", 3, 1, 8, 3, 4, 16, 49588, 49632, 44, true, false},
                  {"MEMO05.bmp", 5, 0, 6, 2, 8, 256, 220212, 220736, 524, true, true}}},
        // The first TIM's later tables would be written over by the second
        // TIM's: they move past every number used, where the run meets them.
        tim_case{"pictures moved to spare numbers", "BJ.DAT",
                 {{0, small_4bit_tim(3)}, {154144, small_4bit_tim(2)}}, 154252, 154252, {true, true}, 0,
                 {{"BJ00.bmp", 0, 0, 8, 3, 4, 16, 20, 128, 44, true, true},
                  {"BJ03.bmp", 0, 1, 8, 3, 4, 16, 52, 128, 44, true, false},
                  {"BJ04.bmp", 0, 2, 8, 3, 4, 16, 84, 128, 44, true, false},
                  {"BJ01.bmp", 1, 0, 8, 3, 4, 16, 154164, 154240, 44, true, true},
                  {"BJ02.bmp", 1, 1, 8, 3, 4, 16, 154196, 154240, 44, true, false}}},
        // The first TIM reaches past the second entry: the layout reads to its end.
        tim_case{"a TIM reaching past the next entry", "BJ.DAT",
                 {{0, make_tim({.flags = 9, .units = 1024, .rows = 100}).data}, {154144, small_4bit_tim(1)}},
                 544 + 204800, 544 + 204800, {true, true}, 0,
                 {{"BJ00.bmp", 0, 0, 2048, 100, 8, 256, 20, 544, 512 + 204800, true, true},
                  {"BJ01.bmp", 1, 0, 8, 3, 4, 16, 154164, 154208, 44, true, true}}}),
    [](const ::testing::TestParamInfo<tim_case>& info) { return case_name(info.param.what); });

TEST_F(CatalogueTest, HoldsTheArchiveOpenUntilClosedAndKeepsTheList) {
  const std::string path = archive("JUKE.DAT");
  write_archive(path, {{0, small_4bit_tim(2)}});
  archive_catalogue catalogue;
  read_catalogue(path, &catalogue);
  ASSERT_NE(catalogue.stream, nullptr);
  EXPECT_EQ(ctx_.io.stream->state().cached, catalogue.stream);  // read from its EMS copy
  catalogue_close(&catalogue);
  EXPECT_EQ(catalogue.stream, nullptr);
  EXPECT_EQ(catalogue.pictures.size(), 2u);
  EXPECT_EQ(catalogue.layout, &layout_single);
  expect_clean_end();
}

// The pictures are named after the base name as the path split cuts it.
TEST_F(CatalogueTest, NamesComeFromTheBaseNameAsTheSplitCutsIt) {
  const std::string path = archive("BGLONGNAME.DATA");
  write_archive(path, {});
  archive_catalogue catalogue;
  int error = 0;
  ASSERT_TRUE(catalogue_open(*ctx_.io.stream, path.c_str(), layout_bg, &catalogue, &error));
  catalogue_close(&catalogue);
  EXPECT_STREQ(catalogue.name, "BGLONGNA");
  EXPECT_STREQ(catalogue.ext, ".DAT");
  EXPECT_STREQ(catalogue.path, path.c_str());
  char name[out_name_max + 1];
  picture_name(catalogue, catalogue.pictures[0xb7], name);
  EXPECT_STREQ(name, "BGLONGb7.bmp");
  expect_clean_end();
}

}  // namespace
}  // namespace archive_test
