#include "platform/host/held_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(HeldFiles, RenamedAllTogetherOrRemoved) {
  const char* tmp = std::getenv("DATVISTA_TEST_TMP");
  std::string folder = std::string(tmp ? tmp : "/tmp") + "/held_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  held_files_reserve(2);
  for (size_t slot = 0; slot < 2; ++slot) {
    const int fd = held_file_create(slot, folder.c_str(), "A.DAT");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);
  }
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().rfind(".A.DAT.", 0), 0u) << "hidden, named after its file";
    ++count;
  }
  EXPECT_EQ(count, 2u);
  const std::string a = folder + "/A.DAT", b = folder + "/B.DAT";
  const char* paths[] = {a.c_str(), b.c_str()};
  size_t failed = 99;
  ASSERT_TRUE(held_files_rename_all(paths, 2, &failed));
  EXPECT_TRUE(fs::exists(a) && fs::exists(b));

  held_files_reserve(1);
  ASSERT_GE(held_file_create(0, folder.c_str(), "C.DAT"), 0);
  held_files_remove_all();
  held_files_reserve(0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 2);
  fs::remove_all(folder);
}

}  // namespace
