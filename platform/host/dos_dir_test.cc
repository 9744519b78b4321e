#include "platform/host/dos_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

struct match_case {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosNameMatches, FollowsEightThreeRules) {
  const match_case cases[] = {
      {"*.DAT", "BG.DAT", true},
      {"*.DAT", "bg.dat", true},           // ASCII case does not count
      {"*.DAT", "BG.BAK", false},
      {"*.DAT", "BG", false},
      {"*", "BG", true},                   // no dot: empty extension field
      {"*", "BG.DAT", false},
      {"*.*", "BG.DAT", true},
      {"*.*", "BG", true},
      {"B?.DAT", "BG.DAT", true},
      {"B?.DAT", "B.DAT", true},           // "?" also matches the end of its field
      {"B?.DAT", "BGX.DAT", false},
      {"B*X.DAT", "BQQ.DAT", true},        // nothing after "*" in its field counts
      {"*.D*", "X.DAT", true},
      {"*.DAT", ".DAT", true},             // a dot-file with an empty base name
      {"*.DAT", "VERYLONGNAME.DAT", true},
      {"VERYLONGXX.DAT", "VERYLONGNAME.DAT", true},  // both cut to 8
      {"*.DAT", "X.DATA", true},           // extensions cut to 3
      {"*.DAT", "a.b.DAT", true},          // split at the last dot
      {"BG.DAT", "BG.DAT.X", false},
      {"BG", "BG.", true},
      {"é*.DAT", "é1.DAT", true},          // bytes above ASCII compare as they are
      {"É*.DAT", "é1.DAT", false},
  };
  for (const match_case& c : cases) {
    EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

class DosFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("DATVISTA_TEST_TMP");
    std::string root = base ? base : "/tmp";
    mkdir(root.c_str(), 0755);
    std::string templ = root + "/dos_dir_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void touch(const std::string& name) {
    int fd = open((dir_ + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    close(fd);
  }
  std::vector<std::string> find_all(const std::string& pattern, int attributes) {
    std::vector<std::string> names;
    dir_search search;
    if (!dos_find_first(pattern.c_str(), attributes, &search)) return names;
    do names.emplace_back(search.name);
    while (dos_find_next(&search));
    EXPECT_EQ(search.name, nullptr);
    return names;
  }
  std::string dir_;
};

TEST_F(DosFindTest, WalkFindsRegularFilesInByteOrder) {
  for (const char* name : {"bg.dat", "BG.DAT", "FOO.DAT", ".DAT", "Title.dat", "a\\b.dat",
                           "x.bak", "real.dat"}) {
    touch(name);
  }
  ASSERT_EQ(mkdir((dir_ + "/X.DAT").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir_ + "/PIPE.DAT").c_str(), 0644), 0);
  ASSERT_EQ(symlink("real.dat", (dir_ + "/LINK.DAT").c_str()), 0);
  ASSERT_EQ(symlink("X.DAT", (dir_ + "/DLINK.DAT").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir_ + "/GONE.DAT").c_str()), 0);

  const std::vector<std::string> expected = {".DAT", "BG.DAT", "FOO.DAT", "LINK.DAT",
                                             "Title.dat", "bg.dat", "real.dat"};
  EXPECT_EQ(find_all(dir_ + "/*.DAT", attr_hidden_system), expected);
  // The file layer takes DOS separators too.
  EXPECT_EQ(find_all(dir_ + "\\*.dat", attr_hidden_system), expected);
}

TEST_F(DosFindTest, DirectoryAttributeAlsoFindsDirectories) {
  touch("FILE");
  ASSERT_EQ(mkdir((dir_ + "/OUT").c_str(), 0755), 0);
  EXPECT_EQ(find_all(dir_ + "/out", attr_directory), std::vector<std::string>{"OUT"});
  EXPECT_EQ(find_all(dir_ + "/FILE", attr_directory), std::vector<std::string>{"FILE"});
  EXPECT_EQ(find_all(dir_ + "/.", attr_directory), std::vector<std::string>{"."});
  EXPECT_EQ(find_all(dir_ + "/OUT/..", attr_directory), std::vector<std::string>{".."});
  EXPECT_TRUE(find_all(dir_ + "/OUT", attr_hidden_system).empty());
}

TEST_F(DosFindTest, MatchesNothingWhereNoHostDirectoryIsNamed) {
  touch("BG.DAT");
  for (const std::string& pattern : {dir_ + "/missing/*.DAT", dir_ + "/", std::string(""),
                                     std::string("A:*.DAT"), std::string("C:\\") + dir_ + "\\*.DAT",
                                     dir_ + "/BG.DAT/*"}) {
    EXPECT_TRUE(find_all(pattern, attr_directory).empty()) << pattern;
  }
}
