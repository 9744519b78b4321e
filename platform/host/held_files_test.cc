#include "platform/host/held_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class HeldFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    folder = std::string(tmp ? tmp : "/tmp") + "/held_XXXXXX";
    fs::create_directories(fs::path(folder).parent_path());
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
  }
  void TearDown() override {
    held_files_remove_all();
    held_files_reserve(0);
    fs::remove_all(folder);
  }

  // Makes held file `slot` after `name`, holding `content`, synced.
  void hold(size_t slot, const std::string& name, const std::string& content) {
    const int fd = held_file_create(slot, folder.c_str(), name.c_str());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ASSERT_EQ(held_file_finish(slot, fd), 0);
  }

  std::string content(const std::string& name) const {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
  }

  std::string folder;
};

TEST_F(HeldFiles, AllArePutInPlaceTogether) {
  std::ofstream(folder + "/A.DAT") << "old A";
  held_files_reserve(2);
  hold(0, "A.DAT", "new A");
  hold(1, "B.DAT", "new B");
  for (const std::string& name : names())
    if (name != "A.DAT") {
      EXPECT_EQ(name.rfind(".", 0), 0u) << "hidden, named after its file: " << name;
    }
  const std::string a = folder + "/A.DAT", b = folder + "/B.DAT";
  const char* paths[] = {a.c_str(), b.c_str()};
  const held_commit c = held_files_commit(paths, 2);
  ASSERT_TRUE(c.done) << std::strerror(c.error);
  EXPECT_EQ(names(), (std::set<std::string>{"A.DAT", "B.DAT"})) << "what they replaced is gone";
  EXPECT_EQ(content("A.DAT"), "new A");
  EXPECT_EQ(content("B.DAT"), "new B");
}

// Where one cannot be put in place (a folder under its name), those put in
// place before it are put back as they were: the old file under its name, or
// no file where there was none; the rest stay held, and are removed.
TEST_F(HeldFiles, AFailureHalfWayPutsBackWhatWasPutInPlace) {
  std::ofstream(folder + "/A.DAT") << "old A";
  fs::create_directory(folder + "/C.DAT");
  held_files_reserve(4);
  hold(0, "A.DAT", "new A");
  hold(1, "B.DAT", "new B");
  hold(2, "C.DAT", "new C");
  hold(3, "D.DAT", "new D");
  const std::string a = folder + "/A.DAT", b = folder + "/B.DAT", c_path = folder + "/C.DAT", d = folder + "/D.DAT";
  const char* paths[] = {a.c_str(), b.c_str(), c_path.c_str(), d.c_str()};
  const held_commit c = held_files_commit(paths, 4);
  EXPECT_FALSE(c.done);
  EXPECT_EQ(c.failed, 2u);
  EXPECT_TRUE(c.error == EISDIR || c.error == ENOTEMPTY || c.error == EEXIST) << std::strerror(c.error);
  EXPECT_EQ(c.in_place, 2u);
  EXPECT_EQ(c.not_put_back, 0u);
  EXPECT_EQ(content("A.DAT"), "old A");
  EXPECT_TRUE(fs::is_directory(c_path));
  held_files_remove_all();
  EXPECT_EQ(names(), (std::set<std::string>{"A.DAT", "C.DAT"})) << "no copy and no hidden file stays";
}

// A name so long that a fresh name after it would pass the 255 bytes a name
// may have: the fresh name is cut, and the file still goes in place.
TEST_F(HeldFiles, ALongNameIsCutInTheFreshName) {
  const std::string name = std::string(240, 'n') + ".DAT";
  held_files_reserve(1);
  hold(0, name, "copy");
  for (const std::string& made : names()) EXPECT_LE(made.size(), 255u);
  const std::string path = folder + "/" + name;
  const char* paths[] = {path.c_str()};
  ASSERT_TRUE(held_files_commit(paths, 1).done);
  EXPECT_EQ(content(name), "copy");
}

}  // namespace
