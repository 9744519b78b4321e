#include "run/walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/layouts.h"
#include "context/out_name.h"
#include "context/settings.h"
#include "context/texts.h"
#include "platform/console.h"
#include "tests/run_state.h"

static std::string caught;
static void catch_bytes(const char* data, size_t size) { caught.append(data, size); }

struct layout_case {
  const char* name;
  layout_fn expected;
};

TEST(FindLayout, ChoosesByBaseNameWithoutRegardToCase) {
  const layout_case cases[] = {
      {"bg", layout_bg},           {"BG", layout_bg},
      {"Hito", layout_hito},       {"ITEM", layout_item},
      {"config", layout_single_tim}, {"JUKE", layout_single_tim},
      {"slot", layout_single_tim}, {"Title", layout_single_tim},
      {"BJ", layout_tim_pair},     {"joker", layout_tim_pair},
      {"MEMO", layout_memo},       {"PLYCHG", layout_plychg},
      {"SAVELOAD", layout_saveload}, {"SLIDE1", layout_slide1},
      {"SUIRI", layout_suiri},     {"TEL", layout_tel},
      {"FOO", nullptr},            {"", nullptr},
      {"B", nullptr},              {"BGX", nullptr},
      {"TE", nullptr},             {"SLIDE", nullptr},
  };
  for (const layout_case& c : cases) {
    EXPECT_EQ(find_layout(c.name), c.expected) << c.name;
  }
}

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_state_reset();
    console_set_encoding(console_encoding::utf8);
    console_set_sink(catch_bytes);
    caught.clear();
    std::strcpy(out_path, "OUT\\");
  }
  void TearDown() override { console_reset(); }
};

struct unsupported_case {
  const char* path;
  const char* line;
};

// Unsupported archives are never opened, so these need no files.
TEST_F(WalkTest, UnsupportedArchiveLineTabsToColumnSixteen) {
  const std::string message = text_unsupported;
  const unsupported_case cases[] = {
      {"FOO.DAT", "FOO.DAT\t"},
      {"ABC.DAT", "ABC.DAT\t"},                  // 7 characters: two tabs
      {"ABCD.DAT", "ABCD.DAT"},                  // 8 characters: one tab
      {"dir\\sub/LONGNAMEXX.DATA", "LONGNAME.DAT"},  // printed as the split cuts it
      {".DAT", ".DAT\t"},
      {"X", "X\t"},
  };
  for (const unsupported_case& c : cases) {
    caught.clear();
    EXPECT_EQ(dispatch_archive(c.path), 0);
    EXPECT_EQ(caught, std::string(c.line) + message + "\n") << c.path;
  }
}

TEST_F(WalkTest, DispatchSetsPathPartsAndTheWholeArchiveName) {
  dispatch_archive("C:\\GAME\\UNKNOWNXY.DATA");
  EXPECT_STREQ(in_drive, "C:");
  EXPECT_STREQ(in_dir, "\\GAME\\");
  EXPECT_STREQ(in_name, "UNKNOWNX");
  EXPECT_STREQ(in_ext, ".DAT");
  EXPECT_STREQ(out_path, "OUT\\UNKNOWNX.bmp");
}

TEST_F(WalkTest, WalksMatchesInByteOrderUnderThePatternsDirectory) {
  const char* base = std::getenv("DATVISTA_TEST_TMP");
  std::string root = base ? base : "/tmp";
  mkdir(root.c_str(), 0755);
  std::string dir = root + "/walk_XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  for (const char* name : {"zz.dat", "FOO.DAT", "ABCD.DAT", "note.txt"}) {
    int fd = open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  std::string pattern = dir + "\\*.DAT";
  enumerate_inputs(pattern.c_str());
  const std::string message = text_unsupported;
  EXPECT_EQ(caught, "ABCD.DAT" + message + "\nFOO.DAT\t" + message + "\nzz.dat\t" + message + "\n");
  EXPECT_EQ(std::string(in_dir), dir + "\\");

  caught.clear();
  std::string nothing = dir + "/*.BAK";
  enumerate_inputs(nothing.c_str());
  EXPECT_EQ(caught, "");
  std::string command = "rm -rf '" + dir + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
}
