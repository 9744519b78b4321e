#include "archive/tim.h"

#include "archive/test_fixtures.h"
#include "output/screen/screen.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/monitor.h"
#include "platform/pc98/trace.h"
#include "scripted_keys.h"

namespace archive_test {
namespace {

class TimTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    path_ = archive("TITLE.DAT");
  }

  // Writes `data` as the archive TITLE.DAT and runs read_tim_set over it.
  void read_set(const bytes& data, int first_index) {
    write_archive(path_, {{0, data}});
    FILE* f = cache_open(path_.c_str(), "rb-");
    ASSERT_NE(f, nullptr);
    read_tim_set(f, first_index);
    cache_close(f);
  }

  std::string path_;
};

struct rejected_case {
  const char* what;
  size_t at;  // where the faulty field stands, or the length the record is cut to
  uint32_t value;
  bool cut;
};

// Records that are not a supported TIM emit nothing and build no name.
TEST_F(TimTest, SkipsRecordsThatAreNotSupportedTims) {
  const tim_image good = make_tim({.flags = 9, .units = 2, .rows = 2, .declared_tables = 2});
  const size_t size_words = 8 + get32(good.data, 8) + 8;
  const rejected_case cases[] = {
      {"flags 0", 4, 0, false},
      {"flags 1", 4, 1, false},
      {"flags 2 (16-bit)", 4, 2, false},
      {"flags 3 (24-bit)", 4, 3, false},
      {"identifier 0x11", 0, 0x11, false},
      {"identifier high half", 0, 0x10010, false},
      {"header cut short", 19, 0, true},
      {"empty record", 0, 0, true},
      {"zero width", size_words, 0x00020000, false},
      {"zero height", size_words, 0x00000002, false},
      {"width past the frame buffer", size_words, 0x00020401, false},
      {"height past the frame buffer", size_words, 0x02010002, false},
      {"size words past the archive end", 8, 0x7FFFFFF0, false},
  };
  for (const rejected_case& c : cases) {
    SCOPED_TRACE(c.what);
    bytes data = good.data;
    if (c.cut) data.resize(c.at);
    else put32(data, c.at, c.value);
    std::snprintf(out_path, sizeof out_path, "%s", (root_ / "out" / "untouched").c_str());
    read_set(data, 5);
    EXPECT_STREQ(out_path, (root_ / "out" / "untouched").c_str());
    EXPECT_TRUE(written().empty());
    fs::remove_all(root_ / "out");
    fs::create_directories(root_ / "out");
  }
  expect_clean_end();
}

struct size_case {
  uint16_t flags, units, rows;
  int bmp_width, bmp_height, bits;
};

TEST_F(TimTest, DecodesEverySizeTheFrameBufferAllows) {
  const size_case cases[] = {
      {9, 160, 240, 320, 480, 8}, {8, 32, 2, 128, 4, 4},    {8, 3, 5, 12, 10, 4},
      {9, 3, 1, 6, 2, 8},         {8, 1024, 1, 4096, 2, 4}, {9, 1, 512, 2, 1024, 8},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.units << "x" << c.rows);
    const tim_image tim = make_tim({.flags = c.flags, .units = c.units, .rows = c.rows});
    read_set(tim.data, 0);
    const bmp_picture bmp = read_bmp(out("TITLE00.bmp"));
    EXPECT_EQ(bmp.width, c.bmp_width);
    EXPECT_EQ(bmp.height, c.bmp_height);
    EXPECT_EQ(bmp.bits, c.bits);
    expect_shows(bmp, tim, 0);
  }
}

struct naming_case {
  int first_index;
  uint16_t declared;
  int held;
  std::set<std::string> files;
};

TEST_F(TimTest, NamesPicturesByFirstIndexAndTableCount) {
  const naming_case cases[] = {
      {-1, 0, 1, {"TITLE.bmp"}},
      {-1, 1, 1, {"TITLE.bmp"}},
      {-1, 3, 3, {"TITLE00.bmp", "TITLE01.bmp", "TITLE02.bmp"}},
      {5, 2, 2, {"TITLE05.bmp", "TITLE06.bmp"}},
      {0, 1, 1, {"TITLE00.bmp"}},
      // The colour block holds fewer tables than declared: only those come out,
      // and the first picture is still named as the declared count says.
      {-1, 3, 0, {"TITLE00.bmp"}},
      {-1, 5, 2, {"TITLE00.bmp", "TITLE01.bmp"}},
      {7, 0xFFFF, 1, {"TITLE07.bmp"}},
  };
  for (const naming_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_index << " T=" << c.declared << " held " << c.held);
    fs::remove_all(root_ / "out");
    fs::create_directories(root_ / "out");
    const tim_image tim = make_tim({.declared_tables = c.declared, .tables_written = c.held});
    read_set(tim.data, c.first_index);
    EXPECT_EQ(written(), c.files);
  }
}

TEST_F(TimTest, EachTableRecoloursTheSamePixels) {
  const tim_image tim = make_tim({.flags = 9, .units = 3, .rows = 4, .declared_tables = 3});
  read_set(tim.data, -1);
  ASSERT_EQ(written(), (std::set<std::string>{"TITLE00.bmp", "TITLE01.bmp", "TITLE02.bmp"}));
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    expect_shows(read_bmp(out("TITLE0" + std::to_string(t) + ".bmp")), tim, t);
  }
  expect_clean_end();
}

TEST_F(TimTest, ReadsTheTimWhereTheStreamStands) {
  // A TIM in the middle of a file: every offset is counted from its first byte.
  const tim_image tim = make_tim({.flags = 8, .units = 1, .rows = 2, .declared_tables = 2});
  write_archive(path_, {{0, bytes(1000, 0x10)}, {1000, tim.data}});
  FILE* f = cache_open(path_.c_str(), "rb-");
  cache_seek(f, 1000, 0);
  read_tim_set(f, 0);
  cache_close(f);
  expect_shows(read_bmp(out("TITLE00.bmp")), tim, 0);
  expect_shows(read_bmp(out("TITLE01.bmp")), tim, 1);
}

// Viewer mode: the pixels are shown once and each table is waited for; [S]
// saves the picture in the colours of the table being shown.
TEST_F(TimTest, ViewerWaitsForEveryTableAndSavesOnS) {
  const tim_image tim = make_tim({.flags = 9, .units = 2, .rows = 2, .declared_tables = 3});
  write_archive(path_, {{0, tim.data}});
  convert_only = 0;
  wait_key = 1;
  beep_on_wait = 0;
  scripted_keys::play("", "nsn");
  FILE* f = cache_open(path_.c_str(), "rb-");
  read_tim_set(f, -1);
  cache_close(f);
  EXPECT_EQ(scripted_keys::state.waits, 3);
  EXPECT_EQ(written(), std::set<std::string>{"TITLE01.bmp"});
  expect_shows(read_bmp(out("TITLE01.bmp")), tim, 1);
  EXPECT_EQ(wait_key, 1);
}

// What the screen showed at each wait: the rows drawn so far into the frame
// buffer, and the colour of the picture's first pixel.
struct shown {
  size_t rows_drawn;
  std::vector<uint8_t> colour;
};
std::vector<shown> shown_at_waits;

void note_screen() {
  size_t rows = 0;
  for (size_t i = 0; i < trace_size(); ++i)
    rows += trace_entries()[i].kind == trace_kind::copy_to && trace_entries()[i].where >= 0xA8000;
  static uint8_t rgb[monitor_frame_bytes];
  monitor_frame(rgb);
  const size_t first_pixel = (222 * 640 + 318) * 3;  // a 4 x 2 picture, line-doubled and centred
  shown_at_waits.push_back({rows, std::vector<uint8_t>(rgb + first_pixel, rgb + first_pixel + 3)});
}

// On the screen each later table only recolours what was drawn once.
TEST_F(TimTest, LaterTablesRecolourTheScreenWithoutDrawingAgain) {
  const tim_image tim = make_tim({.flags = 9, .units = 2, .rows = 2, .declared_tables = 3});
  write_archive(path_, {{0, tim.data}});
  pc98_configure({.pc98 = true, .extended_display = true});
  trace_keep(true);
  display_mode = screen_setup();
  ASSERT_EQ(display_mode, 1);
  convert_only = 0;
  wait_key = 1;
  scripted_keys::play("", "nnn");
  scripted_keys::state.on_show = note_screen;
  shown_at_waits.clear();
  FILE* f = cache_open(path_.c_str(), "rb-");
  read_tim_set(f, -1);
  cache_close(f);
  ASSERT_EQ(shown_at_waits.size(), 3u);
  EXPECT_GT(shown_at_waits[0].rows_drawn, 0u);
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE("table " + std::to_string(t));
    EXPECT_EQ(shown_at_waits[t].rows_drawn, shown_at_waits[0].rows_drawn);
    const uint16_t c = tim.tables[t][tim.pixels[0]];
    EXPECT_EQ(shown_at_waits[t].colour,
              (std::vector<uint8_t>{widen5(c & 31), widen5(c >> 5 & 31), widen5(c >> 10 & 31)}));
  }
  EXPECT_EQ(written(), std::set<std::string>{});
}

}  // namespace
}  // namespace archive_test
