#include "archive/clut.h"

#include "archive/test_fixtures.h"

namespace archive_test {
namespace {

class ClutTest : public ArchiveTest {
 protected:
  // Runs read_clut(n) over a file holding `table`; returns the position after.
  long read_from(const bytes& table, int n) {
    const std::string path = archive("CLUT.DAT");
    write_archive(path, {{0, table}});
    FILE* f = std::fopen(path.c_str(), "rb");
    read_clut(f, n);
    const long pos = std::ftell(f);
    std::fclose(f);
    return pos;
  }
};

struct colour_case {
  uint16_t colour;
  uint8_t blue, green, red;
};

TEST_F(ClutTest, ConvertsEachChannelTruncatedAndIgnoresBit15) {
  const colour_case cases[] = {
      {0x7FFF, 255, 255, 255}, {0x001F, 0, 0, 255},     {0x7C00, 255, 0, 0},
      {0x8000, 0, 0, 0},       {0xFFFF, 255, 255, 255}, {0x0001, 0, 0, 8},
      {15 << 5, 0, 123, 0},    {16 << 10, 131, 0, 0},   {30 | 1 << 5 | 16 << 10, 131, 8, 246},
  };
  bytes table;
  for (size_t i = 0; i < std::size(cases); ++i) put16(table, i * 2, cases[i].colour);
  table.resize(32);
  EXPECT_EQ(read_from(table, 16), 32);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].colour);
    EXPECT_EQ(palette[i * 4 + 0], cases[i].blue);
    EXPECT_EQ(palette[i * 4 + 1], cases[i].green);
    EXPECT_EQ(palette[i * 4 + 2], cases[i].red);
    EXPECT_EQ(palette[i * 4 + 3], 0);
  }
}

TEST_F(ClutTest, LeavesEntriesPastTheTableUntouched) {
  std::memset(palette, 0xA5, sizeof palette);
  bytes table(32, 0xFF);
  read_from(table, 16);
  for (int i = 0; i < 16 * 4; ++i) EXPECT_EQ(palette[i], i % 4 == 3 ? 0 : 255) << i;
  for (size_t i = 16 * 4; i < sizeof palette; ++i) ASSERT_EQ(palette[i], 0xA5) << i;
}

TEST_F(ClutTest, TableCutShortByTheArchiveEndGivesBlack) {
  std::memset(palette, 0xA5, sizeof palette);
  bytes table;
  put16(table, 0, 0x7FFF);
  put16(table, 2, 0x001F);
  table.push_back(0xFF);  // the low byte of a third colour: completed with a zero byte
  read_from(table, 256);
  EXPECT_EQ(palette[0], 255);
  EXPECT_EQ(palette[4 + 2], 255);
  const uint8_t third[4] = {0, widen5(7), 255, 0};
  EXPECT_EQ(0, std::memcmp(palette + 8, third, 4));
  for (size_t i = 3 * 4; i < sizeof palette; ++i) ASSERT_EQ(palette[i], 0) << i;
}

}  // namespace
}  // namespace archive_test
