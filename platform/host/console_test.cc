#include "platform/host/console.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "context/texts.h"
#include "tests/run_state.h"

static std::string caught;
static void catch_bytes(void*, const char* data, size_t size) { caught.append(data, size); }

// A console of the test's host whose bytes are caught.
struct caught_console : console {
  explicit caught_console(console_encoding encoding) : console(test_io().system) {
    set_sink(catch_bytes, nullptr);
    set_encoding(encoding);
  }
};

// What the console receives for `text` in Shift-JIS.
static std::string to_sjis(const char* text) {
  caught.clear();
  caught_console out(console_encoding::shift_jis);
  out.write(text);
  std::string bytes = caught;
  caught.clear();
  return bytes;
}

static const char* const all_texts[] = {text_banner,       text_usage,         text_outdir_not_found,
                                        text_unsupported,  text_cannot_create, text_cannot_write,
                                        text_aborted,      text_cannot_open_input,
                                        text_path_too_long};

TEST(ShiftJis, KnownBytes) {
  EXPECT_EQ(to_sjis("☆"), "\x81\x99");
  EXPECT_EQ(to_sjis("ﾛ"), "\xDB");
  EXPECT_EQ(to_sjis("｡"), "\xA1");
  EXPECT_EQ(to_sjis("ﾟ"), "\xDF");
  EXPECT_EQ(to_sjis("\t未対応"), "\t\x96\xA2\x91\xCE\x89\x9E");
  EXPECT_EQ(to_sjis("Usage : x\n"), "Usage : x\n");
}

// Bytes without a Shift-JIS form are not lost: they pass as they are.
TEST(ShiftJis, PassesWhatItCannotConvertUnchanged) {
  EXPECT_EQ(to_sjis("€"), "€");  // not in the program's texts
  EXPECT_EQ(to_sjis("\xFF"), "\xFF");
  EXPECT_EQ(to_sjis("a\xE3\x81"), "a\xE3\x81");  // a sequence cut by the text's end
}

// Every text converts, and exactly as the C library's own CP932 converter does.
TEST(ShiftJis, EveryTextAgreesWithTheSystemConverter) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  for (const char* text : all_texts) {
    std::string ours = to_sjis(text);
    if (converter == reinterpret_cast<iconv_t>(-1)) continue;
    std::string input = text;
    char out[4096];
    char* in_ptr = input.data();
    size_t in_left = input.size();
    char* out_ptr = out;
    size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<size_t>(-1));
    EXPECT_EQ(ours, std::string(out, sizeof out - out_left)) << text;
  }
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP932 converter here";
  iconv_close(converter);
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(variables_[i]);
      saved_[i] = value ? value : "";
      had_[i] = value != nullptr;
    }
    caught.clear();
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (had_[i]) {
        setenv(variables_[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(variables_[i]);
      }
    }
  }
  const char* variables_[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string saved_[3];
  bool had_[3] = {};
};

TEST_F(ConsoleTest, WritesTextsInTheChosenEncodingAndNamesUnchanged) {
  const std::string message = to_sjis(text_outdir_not_found);
  caught_console out(console_encoding::shift_jis);
  out.write(text_outdir_not_found);
  out.write_raw("bg\xE3\x81\x82.dat");
  EXPECT_EQ(caught, message + "bg\xE3\x81\x82.dat");

  caught.clear();
  out.set_encoding(console_encoding::utf8);
  out.write(text_outdir_not_found);
  EXPECT_EQ(caught, text_outdir_not_found);
}

TEST_F(ConsoleTest, LongTextsAndUnmappedCharactersPassWhole) {
  caught_console out(console_encoding::shift_jis);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "ﾛ☆";
  text += "€";
  out.write(text.c_str());
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "\xDB\x81\x99";
  expected += "€";
  EXPECT_EQ(caught, expected);
}

struct locale_case {
  const char* lc_all;  // null: unset
  const char* lc_ctype;
  const char* lang;
  console_encoding expected;
};

TEST_F(ConsoleTest, ChoosesTheEncodingFromTheLocale) {
  const auto sjis = console_encoding::shift_jis;
  const auto utf8 = console_encoding::utf8;
  const locale_case cases[] = {
      {nullptr, nullptr, nullptr, utf8},
      {"C", nullptr, "ja_JP.SJIS", utf8},            // LC_ALL wins
      {nullptr, nullptr, "C.UTF-8", utf8},
      {nullptr, nullptr, "ja_JP.SJIS", sjis},        // not generated: read from the name
      {nullptr, nullptr, "ja_JP.shift_jis", sjis},
      {nullptr, nullptr, "ja_JP.Windows-31J", sjis},
      {nullptr, nullptr, "ja_JP.cp932@euro", sjis},
      {nullptr, nullptr, "ja_JP.MS_Kanji", sjis},
      {nullptr, nullptr, "ja_JP.IBM-943", sjis},
      {nullptr, nullptr, "ja_JP.eucJP", utf8},
      {nullptr, nullptr, "ja_JP", utf8},
      {nullptr, "ja_JP.SJIS", "C.UTF-8", sjis},      // LC_CTYPE before LANG
      {"xx_YY.UTF-8", "ja_JP.SJIS", nullptr, utf8},
  };
  for (const locale_case& c : cases) {
    const char* values[3] = {c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(variables_[i], values[i], 1);
      } else {
        unsetenv(variables_[i]);
      }
    }
    EXPECT_EQ(console(test_io().system).encoding(), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

// Names reach the user's screen without control characters and without the
// remains of a character that the 8.3 cut split; their bytes are otherwise
// the file system's own.
TEST_F(ConsoleTest, NamesAsTheyAreShown) {
  struct {
    console_encoding encoding;
    const char* name;
    const char* shown;
  } cases[] = {
      {console_encoding::utf8, "TITLE", "TITLE"},
      {console_encoding::utf8, ".\x1b[2", ".?[2"},                  // an escape sequence's start
      {console_encoding::utf8, "A\tB\nC\x7F", "A?B?C?"},
      {console_encoding::utf8, "bg\xE3\x81\x82", "bg\xE3\x81\x82"},  // a whole character
      {console_encoding::utf8, "ABCDEFG\xE3", "ABCDEFG"},           // cut after its first byte
      {console_encoding::utf8, ".DA\xE3\x81", ".DA"},               // and after its second
      {console_encoding::utf8, "x\xC2\x9B" "2J", "x?2J"},           // C1's CSI, as UTF-8
      {console_encoding::utf8, "caf\xE9s", "caf?s"},                // not UTF-8
      {console_encoding::utf8, "\xED\xA0\x80z", "???z"},             // a surrogate
      {console_encoding::shift_jis, "\x83\x65\x83", "\x83\x65"},    // a pair, then a lead cut off
      {console_encoding::shift_jis, "\xB1\x1b", "\xB1?"},           // half-width katakana stay
      {console_encoding::shift_jis, "\x83\x0a", "??"},
  };
  for (const auto& c : cases) {
    caught_console out(c.encoding);
    char shown[32];
    name_as_shown(c.name, shown, sizeof shown, c.encoding);
    EXPECT_STREQ(shown, c.shown) << c.name;
    EXPECT_EQ(as_shown(c.name, c.encoding), c.shown);
    caught.clear();
    out.write_name(c.name);
    EXPECT_EQ(caught, c.shown);
  }
  // Cut to fit, never inside a character.
  char small[5];
  name_as_shown("ab\xE3\x81\x82", small, sizeof small, console_encoding::utf8);
  EXPECT_STREQ(small, "ab");
}

TEST_F(ConsoleTest, ErrorLinesShowTheirNamesWhole) {
  std::string long_path(5000, 'd');
  long_path += "\n";
  caught_console out(console_encoding::utf8);
  testing::internal::CaptureStderr();
  out.error_line(long_path.c_str(), ("folder " + long_path + ": gone").c_str());
  const std::string line = testing::internal::GetCapturedStderr();
  std::string shown = long_path.substr(0, 5000) + "?";
  EXPECT_EQ(line, "datvista: " + shown + ": folder " + shown + ": gone\n");
}

// Paths as messages show them: "\\" as "/" but in a drive path, which is
// shown as given; names as the console shows them.
TEST_F(ConsoleTest, ErrorLinesShowPathsAsMessagesDo) {
  caught_console out(console_encoding::utf8);
  testing::internal::CaptureStderr();
  out.error_at("dir\\sub\x1b/A.bmp", "gone");
  out.error_at("A:\\X.bmp", "No such file or directory");
  out.error_text("a\tb");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "datvista: dir/sub?/A.bmp: gone\n"
            "datvista: A:\\X.bmp: No such file or directory\n"
            "datvista: a?b\n");
  EXPECT_EQ(out.shown_path("OUT\\x\x7f.bmp"), "OUT/x?.bmp");
}
