#include "archive/tim.h"

#include "archive/test_fixtures.h"
#include "archive/tim_offsets.h"
#include "output/screen/screen.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/monitor.h"
#include "platform/pc98/trace.h"
#include "scripted_keys.h"
#include "view/view_archive.h"

namespace archive_test {
namespace {

class TimTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    path_ = archive("TITLE.DAT");
  }

  // Writes `data` as the single-TIM archive TITLE.DAT and converts it.
  void convert_title(const bytes& data) {
    write_archive(path_, {{0, data}});
    EXPECT_EQ(convert(path_), outcome::go_on);
  }

  // Shows TITLE.DAT holding `data` as a viewer run does; its outcome.
  outcome view_title(const bytes& data) {
    write_archive(path_, {{0, data}});
    ctx_.settings.convert_only = false;
    ctx_.settings.wait_key = true;
    ctx_.settings.beep_on_wait = false;
    archive_catalogue catalogue;
    read_catalogue(path_, &catalogue);
    const outcome how = view_archive(&ctx_, catalogue);
    catalogue_close(&catalogue);
    return how;
  }

  std::string path_;
};

struct rejected_case {
  const char* what;
  size_t at;  // where the faulty field stands, or the length the record is cut to
  uint32_t value;
  bool cut;
};

// Records that are not a supported TIM give no picture, so nothing is written.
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
    // At the first entry of a table layout as well as alone.
    for (const char* file : {"TITLE.DAT", "MEMO.DAT"}) {
      SCOPED_TRACE(file);
      const std::string path = archive(file);
      write_archive(path, {{0, data}});
      archive_catalogue catalogue;
      read_catalogue(path, &catalogue);
      catalogue_close(&catalogue);
      EXPECT_TRUE(catalogue.pictures.empty());
      EXPECT_FALSE(catalogue.entry_holds_tim[0]);
      EXPECT_EQ(convert(path), outcome::go_on);
      EXPECT_TRUE(written().empty());
    }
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
    convert_title(tim.data);
    const bmp_picture bmp = read_bmp(out("TITLE.bmp"));
    EXPECT_EQ(bmp.width, c.bmp_width);
    EXPECT_EQ(bmp.height, c.bmp_height);
    EXPECT_EQ(bmp.bits, c.bits);
    expect_shows(bmp, tim, 0);
  }
}

struct naming_case {
  const char* file;  // TITLE: a lone TIM; MEMO: a TIM at entry `entry`, no other
  int entry;
  uint16_t declared;
  int held;
  std::set<std::string> files;
};

TEST_F(TimTest, NamesPicturesByEntryAndTableCount) {
  const naming_case cases[] = {
      {"TITLE.DAT", 0, 0, 1, {"TITLE.bmp"}},
      {"TITLE.DAT", 0, 1, 1, {"TITLE.bmp"}},
      {"TITLE.DAT", 0, 3, 3, {"TITLE00.bmp", "TITLE01.bmp", "TITLE02.bmp"}},
      {"MEMO.DAT", 5, 2, 2, {"MEMO05.bmp", "MEMO06.bmp"}},
      {"MEMO.DAT", 0, 1, 1, {"MEMO00.bmp"}},
      // The colour block holds fewer tables than declared: only those come out,
      // and the first picture is still named as the declared count says.
      {"TITLE.DAT", 0, 3, 0, {"TITLE00.bmp"}},
      {"TITLE.DAT", 0, 5, 2, {"TITLE00.bmp", "TITLE01.bmp"}},
      {"MEMO.DAT", 7, 0xFFFF, 1, {"MEMO07.bmp"}},
  };
  for (const naming_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " entry " << c.entry << " T=" << c.declared << " held " << c.held);
    empty_out();
    const tim_image tim = make_tim({.declared_tables = c.declared, .tables_written = c.held});
    const std::string path = archive(c.file);
    write_archive(path, {{memo_table.offsets[c.entry], tim.data}});
    EXPECT_EQ(convert(path), outcome::go_on);
    EXPECT_EQ(written(), c.files);
  }
}

TEST_F(TimTest, EachTableRecoloursTheSamePixels) {
  const tim_image tim = make_tim({.flags = 9, .units = 3, .rows = 4, .declared_tables = 3});
  convert_title(tim.data);
  ASSERT_EQ(written(), (std::set<std::string>{"TITLE00.bmp", "TITLE01.bmp", "TITLE02.bmp"}));
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    expect_shows(read_bmp(out("TITLE0" + std::to_string(t) + ".bmp")), tim, t);
  }
  expect_clean_end();
}

TEST_F(TimTest, ReadsTheTimWhereItsEntryStands) {
  // A TIM in the middle of a file, after bytes that are none: every offset is
  // counted from its first byte.
  const tim_image tim = make_tim({.flags = 8, .units = 1, .rows = 2, .declared_tables = 2});
  const std::string path = archive("BJ.DAT");
  write_archive(path, {{0, bytes(tim_pair_table.offsets[1], 0x10)}, {tim_pair_table.offsets[1], tim.data}});
  EXPECT_EQ(convert(path), outcome::go_on);
  EXPECT_EQ(written(), (std::set<std::string>{"BJ01.bmp", "BJ02.bmp"}));
  expect_shows(read_bmp(out("BJ01.bmp")), tim, 0);
  expect_shows(read_bmp(out("BJ02.bmp")), tim, 1);
}

// Viewer mode: the pixels are shown once and each table is waited for; [S]
// saves the picture in the colours of the table being shown.
TEST_F(TimTest, ViewerWaitsForEveryTableAndSavesOnS) {
  const tim_image tim = make_tim({.flags = 9, .units = 2, .rows = 2, .declared_tables = 3});
  scripted_keys::play(&ctx_, "", "nsn");
  EXPECT_EQ(view_title(tim.data), outcome::go_on);
  EXPECT_EQ(scripted_keys::state.waits, 3);
  EXPECT_EQ(written(), std::set<std::string>{"TITLE01.bmp"});
  expect_shows(read_bmp(out("TITLE01.bmp")), tim, 1);
  EXPECT_TRUE(ctx_.settings.wait_key);
  expect_clean_end();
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
  pc98_configure({.pc98 = true, .extended_display = true});
  trace_keep(true);
  open_result opened;
  ctx_.settings.display_mode = screen_setup(&ctx_.screen, *ctx_.io.screen, &opened);
  ASSERT_EQ(ctx_.settings.display_mode, display_builtin);
  scripted_keys::play(&ctx_, "", "nnn");
  scripted_keys::state.on_show = note_screen;
  shown_at_waits.clear();
  EXPECT_EQ(view_title(tim.data), outcome::go_on);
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
