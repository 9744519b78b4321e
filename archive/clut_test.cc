#include "archive/clut.h"

#include "archive/test_fixtures.h"

namespace archive_test {
namespace {

class ClutTest : public ArchiveTest {
 protected:
  // Reads n colours at `at` of a file holding `data` into palette_; returns
  // where the stream stands after.
  int64_t read_from(const bytes& data, int64_t at, int n) {
    const std::string path = archive("CLUT.DAT");
    write_archive(path, {{0, data}});
    cache_stream& via = *ctx_.io.stream;
    int error = 0;
    FILE* f = via.open(path.c_str(), "rb-", &error);
    EXPECT_NE(f, nullptr);
    if (!f) return -1;
    read_colour_table(via, f, at, n, palette_);
    const int64_t pos = via.tell(f);
    via.close(f);
    return pos;
  }

  uint8_t palette_[256 * 4] = {};
};

struct colour_case {
  uint16_t colour;
  uint8_t blue, green, red;
};

const colour_case colour_cases[] = {
    {0x7FFF, 255, 255, 255}, {0x001F, 0, 0, 255},     {0x7C00, 255, 0, 0},
    {0x8000, 0, 0, 0},       {0xFFFF, 255, 255, 255}, {0x0001, 0, 0, 8},
    {15 << 5, 0, 123, 0},    {16 << 10, 131, 0, 0},   {30 | 1 << 5 | 16 << 10, 131, 8, 246},
};

TEST_F(ClutTest, ConvertsEachChannelTruncatedAndIgnoresBit15) {
  for (const colour_case& c : colour_cases) {
    SCOPED_TRACE(c.colour);
    uint8_t entry[4] = {1, 2, 3, 4};
    clut_colour_to_entry(c.colour, entry);
    EXPECT_EQ(entry[0], c.blue);
    EXPECT_EQ(entry[1], c.green);
    EXPECT_EQ(entry[2], c.red);
    EXPECT_EQ(entry[3], 0);
  }
}

// The table is read where it stands, not where the stream stood, and the
// stream is left just past it.
TEST_F(ClutTest, ReadsTheTableAtItsOffsetAndStopsPastIt) {
  for (int64_t at : {0, 37}) {
    SCOPED_TRACE(at);
    bytes data(static_cast<size_t>(at), 0x5A);
    for (size_t i = 0; i < std::size(colour_cases); ++i) put16(data, at + i * 2, colour_cases[i].colour);
    data.resize(at + 32);
    data.resize(at + 32 + 10, 0x5A);
    EXPECT_EQ(read_from(data, at, 16), at + 32);
    for (size_t i = 0; i < std::size(colour_cases); ++i) {
      SCOPED_TRACE(colour_cases[i].colour);
      EXPECT_EQ(palette_[i * 4 + 0], colour_cases[i].blue);
      EXPECT_EQ(palette_[i * 4 + 1], colour_cases[i].green);
      EXPECT_EQ(palette_[i * 4 + 2], colour_cases[i].red);
      EXPECT_EQ(palette_[i * 4 + 3], 0);
    }
  }
}

TEST_F(ClutTest, LeavesEntriesPastTheTableUntouched) {
  std::memset(palette_, 0xA5, sizeof palette_);
  bytes table(32, 0xFF);
  read_from(table, 0, 16);
  for (int i = 0; i < 16 * 4; ++i) EXPECT_EQ(palette_[i], i % 4 == 3 ? 0 : 255) << i;
  for (size_t i = 16 * 4; i < sizeof palette_; ++i) ASSERT_EQ(palette_[i], 0xA5) << i;
}

TEST_F(ClutTest, TableCutShortByTheArchiveEndGivesBlack) {
  std::memset(palette_, 0xA5, sizeof palette_);
  bytes table;
  put16(table, 0, 0x7FFF);
  put16(table, 2, 0x001F);
  table.push_back(0xFF);  // the low byte of a third colour: completed with a zero byte
  read_from(table, 0, 256);
  EXPECT_EQ(palette_[0], 255);
  EXPECT_EQ(palette_[4 + 2], 255);
  const uint8_t third[4] = {0, widen5(7), 255, 0};
  EXPECT_EQ(0, std::memcmp(palette_ + 8, third, 4));
  for (size_t i = 3 * 4; i < sizeof palette_; ++i) ASSERT_EQ(palette_[i], 0) << i;
}

}  // namespace
}  // namespace archive_test
