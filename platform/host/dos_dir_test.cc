#include "platform/host/dos_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/run_state.h"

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
  // The names found; the last search in search_.
  std::vector<std::string> find_all(const std::string& pattern, int attributes) {
    std::vector<std::string> names;
    search_ = dir_search{};
    if (!dos_find_first(test_io().system, pattern.c_str(), attributes, &search_)) return names;
    do names.emplace_back(search_.name);
    while (dos_find_next(&search_));
    EXPECT_EQ(search_.name, nullptr);
    return names;
  }
  std::string dir_;
  dir_search search_;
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
  // A search for folders finds the folders and the links to them alone.
  EXPECT_EQ(find_all(dir_ + "/*.DAT", attr_directory), (std::vector<std::string>{"DLINK.DAT", "X.DAT"}));
}

// Asked for, the names that match but are no file come too, each saying
// why, in the same byte order; folders and links to them never do.
TEST_F(DosFindTest, NamesThatAreNoFileAreFoundWithWhy) {
  touch("real.dat");
  ASSERT_EQ(mkdir((dir_ + "/X.DAT").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir_ + "/PIPE.DAT").c_str(), 0644), 0);
  ASSERT_EQ(symlink("real.dat", (dir_ + "/LINK.DAT").c_str()), 0);
  ASSERT_EQ(symlink("X.DAT", (dir_ + "/DLINK.DAT").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir_ + "/GONE.DAT").c_str()), 0);
  ASSERT_EQ(symlink("LOOP.DAT", (dir_ + "/LOOP.DAT").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir_ + "/NULL.DAT").c_str()), 0);
  std::vector<std::string> found;
  dir_search search;
  ASSERT_TRUE(
      dos_find_first(test_io().system, (dir_ + "/*.DAT").c_str(), attr_hidden_system | attr_tell_skipped, &search));
  do found.push_back(std::string(search.name) + ": " + (search.skipped_why ? search.skipped_why : "file"));
  while (dos_find_next(&search));
  const std::vector<std::string> expected = {"GONE.DAT: dangling link", "LINK.DAT: file", "LOOP.DAT: link loop",
                                             "NULL.DAT: not a regular file (character device)",
                                             "PIPE.DAT: not a regular file (FIFO)", "real.dat: file"};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(search.skipped_why, nullptr);
}

TEST_F(DosFindTest, OutputFolderIsAFolderOfThatNameWithoutRegardToCase) {
  touch("FILE");
  for (const char* folder : {"OUT", "Pics", "pics", "pictures-2023", "Shots", "shots"}) {
    ASSERT_EQ(mkdir((dir_ + "/" + folder).c_str(), 0755), 0);
  }
  ASSERT_EQ(symlink("OUT", (dir_ + "/LINK").c_str()), 0);
  const struct {
    std::string given;
    const char* found;  // null: refused
    int error;
  } cases[] = {
      {"/out", "/OUT", 0},
      {"\\out", "\\OUT", 0},             // the prefix stays as given
      {"/pics", "/pics", 0},               // the spelling given wins
      {"/PICS", "/Pics", 0},               // else the first in byte order
      {"/SHOTS", "/Shots", 0},
      {"/link", "/LINK", 0},               // a link to a folder
      {"/.", "/.", 0},
      {"/OUT/..", "/OUT/..", 0},
      {"/pictures-2024", nullptr, ENOENT},  // the whole name counts, not its 8.3 cut
      {"/o*", nullptr, ENOENT},             // nor is it a pattern
      {"/MISSING", nullptr, ENOENT},
      {"/FILE", nullptr, ENOTDIR},
      {"/FILE/x", nullptr, ENOTDIR},
  };
  for (const auto& c : cases) {
    const std::string given = dir_ + c.given;
    char found[4096];
    int error = 0;
    const bool ok = dos_find_folder(test_io().system, given.c_str(), found, sizeof found, &error);
    EXPECT_EQ(ok, c.found != nullptr) << c.given;
    if (c.found) {
      EXPECT_EQ(std::string(found), dir_ + c.found) << c.given;
    } else {
      EXPECT_EQ(error, c.error) << c.given;
    }
  }
  EXPECT_EQ(find_all(dir_ + "/FILE", attr_directory), std::vector<std::string>{}) << "a file is no folder";
}

TEST_F(DosFindTest, MatchesNothingWhereNoHostDirectoryIsNamed) {
  touch("BG.DAT");
  const struct {
    std::string pattern;
    int error;  // why nothing matched
  } cases[] = {{dir_ + "/missing/*.DAT", ENOENT},
               {dir_ + "/", ENOENT},
               {"", ENOENT},
               {"A:*.DAT", ENOENT},
               {"C:\\" + dir_ + "\\*.DAT", ENOENT},
               {dir_ + "/BG.DAT/*", ENOTDIR}};
  for (const auto& c : cases) {
    for (int attributes : {attr_directory, attr_hidden_system}) {
      EXPECT_TRUE(find_all(c.pattern, attributes).empty()) << c.pattern;
      EXPECT_EQ(search_.error, c.error) << c.pattern;
    }
  }
}
