#include "put/archive_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "tests/memory_files_host.h"
#include "tests/run_state.h"

namespace {

using bytes = std::vector<uint8_t>;

// A host whose whole files fail to write after `room` bytes, as a full disk does.
class full_disk_host final : public memory_files_host {
 public:
  full_disk_host(host& real, size_t room) : memory_files_host(real), room_(room) {}
  int write(whole_file& file, const void* data, size_t size) override {
    if (size > room_) return ENOSPC;
    room_ -= size;
    return memory_files_host::write(file, data, size);
  }

 private:
  size_t room_;
};

// The archive read from a temporary file, the copy made whole in memory.
class ArchiveCopy : public ::testing::Test {
 protected:
  void TearDown() override {
    if (in_) std::fclose(in_);
  }
  FILE* input(const bytes& content) {
    in_ = std::tmpfile();
    if (in_ && (std::fwrite(content.data(), 1, content.size(), in_) != content.size() || std::fseek(in_, 0, SEEK_SET)))
      return nullptr;
    return in_;
  }
  // Copies into the whole file "out" of `system`; the copy's result.
  int copy(memory_files_host& system, int64_t size, const archive_changes& changes) {
    whole_file out;
    EXPECT_EQ(system.create_whole("out", create_rules{}, &out), 0);
    const int result = copy_with_changes(system, in_, out, size, changes);
    if (result != 0) {
      system.discard(out);
      return result;
    }
    int error = 0;
    EXPECT_EQ(system.commit(out, &error), commit_end::placed);
    return 0;
  }
  FILE* in_ = nullptr;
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
  ASSERT_NE(input(archive), nullptr);
  memory_files_host system(test_io().system);
  ASSERT_EQ(copy(system, static_cast<int64_t>(size), changes), 0);
  bytes want = archive;
  want[0] = 1, want[1] = 2;
  for (size_t k = 0; k < 4; ++k) want[boundary - 2 + k] = static_cast<uint8_t>(3 + k);
  for (size_t k = 0; k < 3; ++k) want[size - 3 + k] = static_cast<uint8_t>(7 + k);
  EXPECT_EQ(system.files["out"], want);
}

TEST_F(ArchiveCopy, AnArchiveShorterThanCheckedFails) {
  ASSERT_NE(input(bytes(100, 9)), nullptr);
  memory_files_host system(test_io().system);
  EXPECT_EQ(copy(system, 200, archive_changes{}), EIO);
  EXPECT_TRUE(system.files.empty());
}

// The write's own error comes back, the copy going no further.
TEST_F(ArchiveCopy, AWriteThatFailsGivesItsError) {
  ASSERT_NE(input(bytes((size_t{1} << 20) + 10, 9)), nullptr);
  full_disk_host system(test_io().system, size_t{1} << 20);
  EXPECT_EQ(copy(system, (int64_t{1} << 20) + 10, archive_changes{}), ENOSPC);
  EXPECT_TRUE(system.files.empty());
  EXPECT_EQ(system.open_files(), 0u);
}

}  // namespace
