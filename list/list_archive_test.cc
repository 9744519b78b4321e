#include "list/list_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "archive/layout_table.h"
#include "platform/host/console.h"
#include "test_support.h"
#include "tests/run_state.h"

namespace {

using test_support::console_text;

class ListArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    console_text.clear();
    catch_console(test_support::capture_console);
  }
  void TearDown() override { catch_console(nullptr); }
};

catalogue_picture picture(int number, int bits, int w, int h, int64_t pixels_at, int64_t table_at, int64_t held) {
  catalogue_picture p;
  p.number = number;
  p.bits = static_cast<uint8_t>(bits);
  p.colours = bits == 4 ? 16 : 256;
  p.width = static_cast<int16_t>(w);
  p.height = static_cast<int16_t>(h);
  p.pixels_at = pixels_at;
  p.table_at = table_at;
  p.bytes_held = held;
  return p;
}

TEST_F(ListArchive, AHeaderThenALinePerPicture) {
  archive_catalogue c;
  std::snprintf(c.name, sizeof c.name, "Memo");
  std::snprintf(c.ext, sizeof c.ext, ".dat");
  c.layout = &layout_memo;
  c.pictures = {
      picture(0, 4, 252, 127, 0x74, 0x14, 16034),             // whole: 126 x 127 pixel bytes and 32 of its table
      picture(0x1b, 8, 90, 161, 0x4234, 0x4034, 14490 + 511),  // one byte short
      picture(-1, 8, 4, 2, 0x1000000, 0xFFFFF8, 0),           // none held
  };
  list_header(test_io().out);
  run_context ctx;
  ctx.io = test_services();
  EXPECT_EQ(list_archive(&ctx, c), outcome::go_on);
  EXPECT_EQ(console_text,
            "archive\tpicture\twidth\theight\tbits\tcolours\tpixels\ttable\tstate\n"
            "Memo.dat\tMemo00.bmp\t252\t127\t4\t16\t0x74\t0x14\tok\n"
            "Memo.dat\tMemo1b.bmp\t90\t161\t8\t256\t0x4234\t0x4034\tcut short (15001 of 15002 bytes)\n"
            "Memo.dat\tMemo.bmp\t4\t2\t8\t256\t0x1000000\t0xfffff8\tcut short (0 of 520 bytes)\n");
}

TEST_F(ListArchive, AFileNoLayoutReadsIsOneUnsupportedLine) {
  list_unsupported(test_io().out, "README", ".DAT");
  list_unsupported(test_io().out, "X", "");
  EXPECT_EQ(console_text, "README.DAT\t\t\t\t\t\t\t\tunsupported\nX\t\t\t\t\t\t\t\tunsupported\n");
}

}  // namespace
