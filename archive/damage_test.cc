// What is wrong with an archive, and how it is told: cut short by the end of
// the file (records, TIM pixels, whole entries) or, for a layout of TIM
// images, holding none. Records inside the file that are not TIMs are no
// damage.
#include "archive/damage.h"

#include <cstring>
#include <tuple>

#include "archive/test_fixtures.h"

namespace archive_test {
namespace {

using damage_fields = std::tuple<bool, int64_t, int64_t, int, int, int, bool>;

damage_fields fields_of(const archive_damage& d) {
  return {d.cut_short, d.held, d.needed, d.pictures_black, d.pictures_partial, d.entries_missing, d.no_picture};
}

std::string described(const archive_damage& d) {
  char text[256];
  describe_damage(d, text, sizeof text);
  return text;
}

struct damage_case {
  const char* what;
  const char* file;
  std::vector<std::pair<uint32_t, bytes>> parts;
  archive_damage want;
  const char* text;  // empty: nothing to tell
};
void PrintTo(const damage_case& c, std::ostream* os) { *os << c.what; }

// MEMO's entries from 0 to `last`, each a TIM of one table.
std::vector<std::pair<uint32_t, bytes>> memo_tims(int last) {
  std::vector<std::pair<uint32_t, bytes>> parts;
  for (int i = 0; i <= last; ++i) parts.push_back({memo_table.offsets[i], small_4bit_tim(1)});
  return parts;
}

class ArchiveDamage : public ArchiveTest, public ::testing::WithParamInterface<damage_case> {};

TEST_P(ArchiveDamage, IsFoundAndTold) {
  const damage_case& c = GetParam();
  const std::string path = archive(c.file);
  write_archive(path, c.parts);
  archive_catalogue catalogue;
  read_catalogue(path, &catalogue);
  catalogue_close(&catalogue);
  const archive_damage damage = catalogue_damage(catalogue);
  EXPECT_EQ(fields_of(damage), fields_of(c.want));
  EXPECT_EQ(is_damaged(damage), *c.text != 0);
  EXPECT_EQ(described(damage), c.text);
  expect_clean_end();
}

archive_damage cut_short(int64_t held, int64_t needed, int black, int partial, int missing = 0) {
  archive_damage d;
  d.cut_short = true;
  d.held = held;
  d.needed = needed;
  d.pictures_black = black;
  d.pictures_partial = partial;
  d.entries_missing = missing;
  return d;
}

archive_damage whole(int64_t needed) {
  archive_damage d;
  d.held = d.needed = needed;
  return d;
}

archive_damage no_picture(archive_damage d) {
  d.no_picture = true;
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveDamage,
    ::testing::Values(
        damage_case{"an empty record archive", "HITO.DAT", {}, cut_short(0, 30950400, 780, 0),
                    "cut short (0 of 30,950,400 bytes): 780 pictures black"},
        damage_case{"a record cut inside its pixels", "BG.DAT", {{0, bytes(92672 + 1000)}},
                    cut_short(93672, 17051648, 182, 1),
                    "cut short (93,672 of 17,051,648 bytes): 1 picture partly black, 182 pictures black"},
        // The first picture whole, the second (of the same table) cut.
        damage_case{"a record cut inside its second picture", "HITO.DAT", {{0, bytes(512 + 46080 + 100)}},
                    cut_short(46692, 30950400, 778, 1),
                    "cut short (46,692 of 30,950,400 bytes): 1 picture partly black, 778 pictures black"},
        damage_case{"cut where a record begins", "ITEM.DAT", {{0, bytes(27 * 3168)}}, cut_short(85536, 88704, 1, 0),
                    "cut short (85,536 of 88,704 bytes): 1 picture black"},
        damage_case{"a whole record archive", "ITEM.DAT", {{0, bytes(88704)}}, whole(88704), ""},
        damage_case{"bytes past what the layout reads", "ITEM.DAT", {{0, bytes(88705)}}, whole(88704), ""},
        // Each table's picture lacks the same pixels.
        damage_case{"TIM pixels past the end", "JUKE.DAT", {{0, cut_to(small_4bit_tim(3), 134)}},
                    cut_short(134, 140, 0, 3), "cut short (134 of 140 bytes): 3 pictures partly black"},
        damage_case{"TIM pixels wholly past the end", "JUKE.DAT", {{0, cut_to(small_4bit_tim(1), 64)}},
                    cut_short(64, 76, 0, 1), "cut short (64 of 76 bytes): 1 picture partly black"},
        damage_case{"entries past the end", "MEMO.DAT", memo_tims(5), cut_short(220192 + 76, 528480 + 20, 0, 0, 2),
                    "cut short (220,268 of 528,500 bytes): 2 entries missing"},
        // An entry that starts where the archive ends is missing too.
        damage_case{"an entry at the very end", "MEMO.DAT", {{374336, small_4bit_tim(1)}, {528479, bytes(1)}},
                    cut_short(528480, 528500, 0, 0, 1), "cut short (528,480 of 528,500 bytes): 1 entry missing"},
        damage_case{"entries inside that are not TIMs", "MEMO.DAT",
                    {{0, small_4bit_tim(1)}, {66048, bytes(500, 0x33)}, {528480, small_4bit_tim(1)}},
                    whole(528480 + 76), ""},
        damage_case{"no TIM in a lone-TIM archive", "TITLE.DAT", {{0, bytes(100, 0x10)}}, no_picture(whole(0)),
                    "no TIM image found: no pictures"},
        damage_case{"no TIM at any entry", "MEMO.DAT", {{0, bytes(528500, 0x33)}}, no_picture(whole(528480)),
                    "no TIM image found: no pictures"},
        damage_case{"an empty lone-TIM archive", "TITLE.DAT", {}, no_picture(cut_short(0, 20, 0, 0, 1)),
                    "cut short (0 of 20 bytes), no TIM image found: no pictures"},
        damage_case{"an empty table archive", "MEMO.DAT", {}, no_picture(cut_short(0, 528500, 0, 0, 8)),
                    "cut short (0 of 528,500 bytes), no TIM image found: no pictures"}),
    [](const ::testing::TestParamInfo<damage_case>& info) { return case_name(info.param.what); });

TEST(DescribeDamage, SeparatesThousandsWithCommas) {
  const struct {
    int64_t held, needed;
    const char* text;
  } cases[] = {
      {0, 20, "cut short (0 of 20 bytes)"},
      {999, 1000, "cut short (999 of 1,000 bytes)"},
      {99999, 100000, "cut short (99,999 of 100,000 bytes)"},
      {999999, 1000000, "cut short (999,999 of 1,000,000 bytes)"},
      {12345678901, 123456789012, "cut short (12,345,678,901 of 123,456,789,012 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(described(cut_short(c.held, c.needed, 0, 0)), c.text);
}

// A buffer too small takes what fits, ended, and nothing past it.
TEST(DescribeDamage, StaysInsideTheBufferItIsGiven) {
  const archive_damage d = cut_short(5, 30950400, 780, 1, 2);
  for (size_t cap : {1, 10, 40, 60, 80}) {
    SCOPED_TRACE(cap);
    char text[128];
    std::memset(text, 'x', sizeof text);
    describe_damage(d, text, cap);
    EXPECT_LT(std::strlen(text), cap);
    for (size_t i = cap; i < sizeof text; ++i) ASSERT_EQ(text[i], 'x') << i;
    EXPECT_EQ(described(d).compare(0, std::strlen(text), text), 0);
  }
  EXPECT_EQ(described(d),
            "cut short (5 of 30,950,400 bytes): 2 entries missing, 1 picture partly black, 780 pictures black");
}

}  // namespace
}  // namespace archive_test
