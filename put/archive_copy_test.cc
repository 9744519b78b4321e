#include "put/archive_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// A file in the test scratch folder holding `content`, open for reading, and
// an empty one open for writing.
class ArchiveCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    folder_ = std::string(tmp ? tmp : "/tmp") + "/archive_copy_XXXXXX";
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
  }
  void TearDown() override {
    unlink((folder_ + "/in").c_str());
    unlink((folder_ + "/out").c_str());
    rmdir(folder_.c_str());
  }
  int input(const bytes& content) {
    const std::string path = folder_ + "/in";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    lseek(fd, 0, SEEK_SET);
    return fd;
  }
  int output() { return open((folder_ + "/out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600); }
  bytes written(int fd) {
    bytes b(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
    EXPECT_EQ(pread(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
    return b;
  }
  std::string folder_;
};

TEST_F(ArchiveCopy, ChangesLandWhereTheyBelongAcrossPiecesAndNothingPastTheEnd) {
  // Larger than one piece of the copy (1 MiB), with ranges at the start, across
  // the piece boundary and at the very end.
  const size_t size = (size_t{1} << 20) + 300;
  bytes archive(size);
  for (size_t i = 0; i < size; ++i) archive[i] = static_cast<uint8_t>(i * 7);
  archive_changes changes;
  const size_t boundary = size_t{1} << 20;
  changes.pool = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  changes.ranges = {{0, 2, 0}, {static_cast<int64_t>(boundary - 2), 4, 2}, {static_cast<int64_t>(size - 3), 3, 6}};
  const int in = input(archive);
  const int out = output();
  ASSERT_EQ(copy_with_changes(in, out, static_cast<int64_t>(size), changes), 0);
  bytes want = archive;
  want[0] = 1, want[1] = 2;
  for (size_t k = 0; k < 4; ++k) want[boundary - 2 + k] = static_cast<uint8_t>(3 + k);
  for (size_t k = 0; k < 3; ++k) want[size - 3 + k] = static_cast<uint8_t>(7 + k);
  EXPECT_EQ(written(out), want);
  close(in);
  close(out);
}

TEST_F(ArchiveCopy, AnArchiveShorterThanCheckedFails) {
  const int in = input(bytes(100, 9));
  const int out = output();
  EXPECT_EQ(copy_with_changes(in, out, 200, archive_changes{}), EIO);
  close(in);
  close(out);
}

}  // namespace
