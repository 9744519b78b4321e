// DATVISTA_TRACE's file over the system's host: the lines go out whole, FILE
// is put in place at the end, nothing else is written over it meanwhile, and
// a write that fails is the trace's own to report.

#include "platform/trace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/pc98/trace.h"
#include "tests/run_state.h"
#include "tests/stderr_capture.h"
#include "tests/test_support.h"

namespace {

class TraceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    dir_ = std::string(tmp ? tmp : "/tmp") + "/trace/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = dir_ + "/trace.txt";
  }
  std::unique_ptr<trace_file> open(const std::string& path, const char* frames_dir = nullptr) {
    why_.clear();
    return trace_file::open(test_io().system, test_io().out, path.c_str(), frames_dir, &why_);
  }
  std::string text() const {
    const auto bytes = test_support::read_file_bytes(path_);
    return std::string(bytes.begin(), bytes.end());
  }
  size_t entries() const { return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {})); }

  std::string dir_, path_, why_;
};

// Lines enough to fill the trace's block several times: "out 6A NN".
std::string write_lines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    trace_access(trace_kind::port_write, 0x6A, static_cast<uint32_t>(i & 0xFF), true);
    char line[16];
    std::snprintf(line, sizeof line, "out 6A %02X\n", i & 0xFF);
    lines += line;
  }
  return lines;
}

TEST_F(TraceFile, LinesReachTheFileWholeAndItIsPutInPlaceAtTheEnd) {
  {
    FILE* older = std::fopen(path_.c_str(), "wb");
    std::fputs("an older trace\n", older);
    std::fclose(older);
  }
  auto trace = open(path_);
  ASSERT_TRUE(trace) << why_;
  const std::string lines = write_lines(20000);
  std::string what, reason;
  EXPECT_TRUE(trace->written(&what, &reason));
  EXPECT_EQ(text(), "an older trace\n") << "FILE keeps what it held until the end";
  // Nothing else is written onto the trace, by any name of it.
  whole_file other;
  const int refused = test_io().system.create_whole(path_.c_str(), create_rules{}, &other);
  EXPECT_EQ(refused, host_error_reserved);
  EXPECT_STREQ(test_io().system.error_text(refused), "is the trace file (DATVISTA_TRACE)");
  stderr_capture said;
  EXPECT_TRUE(trace->finish(false));
  EXPECT_EQ(said.text(), "");
  EXPECT_EQ(text(), lines);
  EXPECT_EQ(entries(), 1u) << "no hidden file stays";
}

// /dev/full is a device, written as it is: the first block meets ENOSPC.
TEST_F(TraceFile, AWriteThatFailsStopsTheTraceAndIsToldOnce) {
  for (bool run_tells : {true, false}) {
    SCOPED_TRACE(run_tells ? "the run asked and told it" : "the end tells it");
    auto trace = open("/dev/full");
    ASSERT_TRUE(trace) << why_;
    write_lines(20000);
    std::string what, reason;
    if (run_tells) {
      EXPECT_FALSE(trace->written(&what, &reason));
      EXPECT_EQ(what, "DATVISTA_TRACE=/dev/full");
      EXPECT_EQ(reason, std::strerror(ENOSPC));
    }
    stderr_capture said;
    EXPECT_FALSE(trace->finish(false));
    EXPECT_EQ(said.text(), run_tells ? "" : std::string("datvista: DATVISTA_TRACE=/dev/full: ") + std::strerror(ENOSPC) + "\n");
  }
}

TEST_F(TraceFile, AFileThatCannotBeMadeIsRefusedWithItsReason) {
  std::filesystem::create_directories(dir_ + "/frames");
  const struct {
    std::string path;
    const char* frames_dir;
    std::string why;
  } cases[] = {
      {dir_ + "/missing/trace.txt", nullptr, std::strerror(ENOENT)},
      {dir_, nullptr, std::strerror(EISDIR)},
      {dir_ + "/frames/trace.txt", "frames",
       "is in the frames folder frames, where it would meet the frames"},
  };
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  for (const auto& c : cases) {
    EXPECT_EQ(open(c.path, c.frames_dir), nullptr) << c.path;
    EXPECT_EQ(why_, c.why) << c.path;
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(entries(), 1u) << "nothing made";
}

}  // namespace
