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
    ctx_.io = test_services();
  }
  void TearDown() override { catch_console(nullptr); }
  run_context ctx_;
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

archive_catalogue memo_catalogue() {
  archive_catalogue c;
  std::snprintf(c.path, sizeof c.path, "in\\Memo.dat");
  std::snprintf(c.name, sizeof c.name, "Memo");
  std::snprintf(c.ext, sizeof c.ext, ".dat");
  c.layout = &layout_memo;
  c.pictures = {
      picture(0, 4, 252, 127, 0x74, 0x14, 16034),             // whole: 126 x 127 pixel bytes and 32 of its table
      picture(0x1b, 8, 90, 161, 0x4234, 0x4034, 14490 + 511),  // one byte short
      picture(-1, 8, 4, 2, 0x1000000, 0xFFFFF8, 0),           // none held
  };
  return c;
}

TEST_F(ListArchive, AHeaderThenALinePerPictureAndAFileGivingNoneInOne) {
  list_header(&ctx_);
  EXPECT_EQ(list_archive(&ctx_, memo_catalogue()), outcome::go_on);
  archive_catalogue empty;
  std::snprintf(empty.path, sizeof empty.path, "in/TITLE.DAT");
  std::snprintf(empty.name, sizeof empty.name, "TITLE");
  std::snprintf(empty.ext, sizeof empty.ext, ".DAT");
  empty.layout = &layout_memo;
  EXPECT_EQ(list_archive(&ctx_, empty), outcome::go_on);
  list_file_state(&ctx_, "README", ".DAT", "in/README.DAT", "unsupported");
  list_file_state(&ctx_, "X", "", "X", "cannot be opened: Permission denied");
  EXPECT_EQ(console_text,
            "archive\tpicture\twidth\theight\tbits\tcolours\tpixels\ttable\tstate\tpath\n"
            "Memo.dat\tMemo00.bmp\t252\t127\t4\t16\t0x74\t0x14\tok\tin/Memo.dat\n"
            "Memo.dat\tMemo1b.bmp\t90\t161\t8\t256\t0x4234\t0x4034\tcut short (15001 of 15002 bytes)\tin/Memo.dat\n"
            "Memo.dat\tMemo.bmp\t4\t2\t8\t256\t0x1000000\t0xfffff8\tcut short (0 of 520 bytes)\tin/Memo.dat\n"
            "TITLE.DAT\t\t\t\t\t\t\t\tno TIM image found\tin/TITLE.DAT\n"
            "README.DAT\t\t\t\t\t\t\t\tunsupported\tin/README.DAT\n"
            "X\t\t\t\t\t\t\t\tcannot be opened: Permission denied\tX\n");
}

TEST_F(ListArchive, JsonLinesHoldTheSameFields) {
  ctx_.settings.listing_json = true;
  list_header(&ctx_);
  list_archive(&ctx_, memo_catalogue());
  list_file_state(&ctx_, "README", ".DAT", "in/README.DAT", "unsupported");
  const std::string first = console_text.substr(0, console_text.find('\n') + 1);
  EXPECT_EQ(first,
            "{\"archive\":\"Memo.dat\",\"picture\":\"Memo00.bmp\",\"width\":252,\"height\":127,\"bits\":4,"
            "\"colours\":16,\"pixels\":116,\"table\":20,\"state\":\"ok\",\"path\":\"in/Memo.dat\"}\n")
      << "no header line; offsets as numbers";
  EXPECT_NE(console_text.find("\"pixels\":16777216,\"table\":16777208,\"state\":\"cut short (0 of 520 bytes)\""),
            std::string::npos);
  EXPECT_TRUE(console_text.ends_with(
      "{\"archive\":\"README.DAT\",\"picture\":null,\"width\":null,\"height\":null,\"bits\":null,\"colours\":null,"
      "\"pixels\":null,\"table\":null,\"state\":\"unsupported\",\"path\":\"in/README.DAT\"}\n"));
}

// Names as they are shown, and JSON strings that stay JSON and UTF-8 in
// every locale: quotes and backslashes escaped, a control character '?', a
// byte that begins no UTF-8 character '?' (Shift-JIS too).
TEST_F(ListArchive, NamesInJsonAreEscapedAndUtf8) {
  const struct {
    console_encoding encoding;
    const char* path;
    const char* shown;
  } cases[] = {
      {console_encoding::utf8, "in/a\"b\\c\x1b[2J\xE3\x81\x82.DAT", "in/a\\\"b/c?[2J\xE3\x81\x82.DAT"},
      {console_encoding::utf8, "in/\xB1\xFF.DAT", "in/??.DAT"},
      {console_encoding::shift_jis, "in/\x82\xA0\xB1.DAT", "in/???.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    console_text.clear();
    test_io().out.set_encoding(c.encoding);
    ctx_.settings.listing_json = true;
    list_file_state(&ctx_, "X", ".DAT", c.path, "unsupported");
    EXPECT_NE(console_text.find(std::string("\"path\":\"") + c.shown + "\"}\n"), std::string::npos) << console_text;
  }
}

}  // namespace
