#include "stream/cache_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/host/console.h"
#include "platform/ml_ems.h"
#include "run/startup.h"
#include "tests/run_state.h"

namespace {

std::vector<uint8_t> pattern_bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

class CacheStream : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_stream(ems_default_kb);
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    dir_ = std::string(tmp ? tmp : "/tmp") + "/stream_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    stream_.reset();
  }

  // A stream as a run starts it, over a pool of `pool_kb`.
  void fresh_stream(uint64_t pool_kb) {
    ems_substitute_start(test_io().system, pool_kb);
    stream_ = std::make_unique<cache_stream>(test_io().system);
  }
  FILE* open(const std::string& path, const char* mode) {
    error_ = 0;
    return stream_->open(path.c_str(), mode, &error_);
  }
  uint16_t read(void* buffer, uint16_t size, uint16_t count, FILE* f) { return stream_->read(buffer, size, count, f); }
  int seek(FILE* f, int64_t offset, int origin) { return stream_->seek(f, offset, origin); }
  int64_t tell(FILE* f) { return stream_->tell(f); }
  int close(FILE* f) { return stream_->close(f); }
  const cache_state& state() const { return stream_->state(); }

  std::string write_file(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!bytes.empty()) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
    return path;
  }

  // Reads the stream from its position to the end in 1000-byte steps.
  std::vector<uint8_t> read_rest(FILE* f) {
    std::vector<uint8_t> all;
    uint8_t buffer[1000];
    while (uint16_t n = read(buffer, 1, sizeof buffer, f)) all.insert(all.end(), buffer, buffer + n);
    return all;
  }

  bool holds_copy(FILE* f) const { return state().ems == 1 && state().cached == f; }

  // Makes the picture file `path` through the stream, holding `bytes`: 0 or
  // why it was refused.
  int make_picture(const std::string& path, const char* bytes) {
    host& system = test_io().system;
    whole_file file;
    if (int error = stream_->create(path.c_str(), &file)) return error;
    if (int error = system.write(file, bytes, std::strlen(bytes))) return error;
    int error = 0;
    return system.commit(file, &error) == commit_end::placed ? 0 : error;
  }

  std::string dir_;
  std::unique_ptr<cache_stream> stream_;
  int error_ = 0;
};

TEST_F(CacheStream, CopyTakesWholePagesAndIsReleasedOnClose) {
  struct size_case {
    size_t size;
    uint32_t pages;  // 0: no copy is made
  };
  for (size_case c : {size_case{0, 0}, {1, 1}, {16384, 1}, {16385, 2}, {100000, 7}}) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> bytes = pattern_bytes(c.size, 7);
    std::string path = write_file("a.dat", bytes);
    FILE* f = open(path, "rb-");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(holds_copy(f), c.pages != 0);
    EXPECT_EQ(ems_substitute_pages_in_use(), c.pages);
    if (c.pages != 0) {
      EXPECT_EQ(ml_ems_lookup_label(cache_label), state().handle);
    }
    EXPECT_EQ(read_rest(f), bytes);
    EXPECT_EQ(close(f), 0);
    EXPECT_EQ(state().ems, 0);
    EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  }
}

TEST_F(CacheStream, OneCopyAtATime) {
  std::string a = write_file("a.dat", pattern_bytes(5000, 1));
  std::string b = write_file("b.dat", pattern_bytes(3000, 2));
  FILE* first = open(a, "rb-");
  FILE* second = open(b, "rb-");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(holds_copy(first));
  EXPECT_EQ(read_rest(second), pattern_bytes(3000, 2));  // plain, yet the same bytes

  close(second);
  EXPECT_TRUE(holds_copy(first));
  EXPECT_EQ(ems_substitute_handles_in_use(), 1u);
  EXPECT_EQ(read_rest(first), pattern_bytes(5000, 1));

  close(first);
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  FILE* again = open(b, "rb-");
  EXPECT_TRUE(holds_copy(again));
  close(again);
}

TEST_F(CacheStream, PicturesAndPlainReadsPassThroughWhileACopyIsHeld) {
  std::string a = write_file("a.dat", pattern_bytes(5000, 1));
  FILE* archive = open(a, "rb-");
  ASSERT_TRUE(holds_copy(archive));

  std::string out = dir_ + "/out.bmp";
  ASSERT_EQ(make_picture(out, "BM"), 0);
  EXPECT_TRUE(holds_copy(archive));

  FILE* plain = open(out, "rb");
  char back[3] = {};
  EXPECT_EQ(read(back, 1, 3, plain), 2);
  EXPECT_STREQ(back, "BM");
  close(plain);
  EXPECT_TRUE(holds_copy(archive));
  close(archive);
}

// A picture file never takes the place of the archive being read, under its
// own name, another spelling of the path or a link beside it; refused
// untouched, the others made. Once the archive is closed it is a file like
// any other.
#ifdef _WIN32
constexpr int open_file_replaced = EACCES;
#else
constexpr int open_file_replaced = 0;
#endif

TEST_F(CacheStream, APictureNeverReplacesTheArchiveOpenNow) {
  const std::vector<uint8_t> bytes = pattern_bytes(5000, 1);
  const std::string a = write_file("a.dat", bytes);
  // Where no symbolic link can be made (Windows without the privilege), a
  // hard link is another name of the file just the same.
  std::error_code no_symlink;
  std::filesystem::create_symlink("a.dat", dir_ + "/link.bmp", no_symlink);
  if (no_symlink) std::filesystem::create_hard_link(a, dir_ + "/link.bmp");
  for (const char* mode : {"rb-", "rb"}) {
    SCOPED_TRACE(mode);
    FILE* archive = open(a, mode);
    ASSERT_NE(archive, nullptr);
    // A plain read keeps no guard; Windows itself refuses to replace a file
    // that is open.
    EXPECT_EQ(make_picture(a, "BM"), std::string(mode) == "rb-" ? EEXIST : open_file_replaced);
    if (std::string(mode) == "rb") {
      close(archive);
      write_file("a.dat", bytes);  // plain reads hold nothing back: put it back
      continue;
    }
    EXPECT_EQ(make_picture(dir_ + "/./a.dat", "BM"), EEXIST);
    EXPECT_EQ(make_picture(dir_ + "\\a.dat", "BM"), EEXIST);
    EXPECT_EQ(make_picture(dir_ + "/link.bmp", "BM"), EEXIST) << "a link beside it names it too";
    EXPECT_STREQ(test_io().system.error_text(EEXIST), "is the archive being read");
    EXPECT_EQ(make_picture(dir_ + "/b.bmp", "BM"), 0);
    EXPECT_EQ(read_rest(archive), bytes);
    close(archive);
    {
      std::ifstream kept(a, std::ios::binary);
      EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(kept), {}), bytes) << "untouched";
    }
    EXPECT_EQ(make_picture(a, "BM"), 0) << "closed, it may be replaced";
    write_file("a.dat", bytes);
  }
}

TEST_F(CacheStream, PlainRbNeverUsesEms) {
  std::string a = write_file("a.dat", pattern_bytes(5000, 1));
  FILE* f = open(a, "rb");
  EXPECT_FALSE(holds_copy(f));
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  close(f);
}

TEST_F(CacheStream, TooLittleOrNoEmsFallsBackToAPlainStream) {
  struct pool_case {
    uint64_t pool_kb;
    int16_t state_after;
  };
  for (pool_case c : {pool_case{0, -1}, {16, 0}}) {
    SCOPED_TRACE(c.pool_kb);
    fresh_stream(c.pool_kb);
    std::vector<uint8_t> bytes = pattern_bytes(16385, 3);
    std::string path = write_file("a.dat", bytes);
    FILE* f = open(path, "rb-");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(state().ems, c.state_after);
    EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
    EXPECT_EQ(read_rest(f), bytes);
    close(f);
  }
}

TEST_F(CacheStream, FailedFillReleasesTheHandleAndFallsBack) {
  // A directory has a size but cannot be read: the fill fails after the
  // reservation succeeded.
  std::string sub = dir_ + "/sub";
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  struct stat st;
  ASSERT_EQ(stat(sub.c_str(), &st), 0);
  if (st.st_size == 0) GTEST_SKIP() << "directories report no size here";
  FILE* f = open(sub, "rb-");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(state().ems, 0);
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  if (f) close(f);

  std::string a = write_file("a.dat", pattern_bytes(100, 1));
  FILE* next = open(a, "rb-");
  EXPECT_TRUE(holds_copy(next));
  close(next);
}

TEST_F(CacheStream, MissingFileGivesNullInEveryMode) {
  std::string missing = dir_ + "/missing.dat";
  for (const char* mode : {"rb-", "rb"}) {
    EXPECT_EQ(open(missing, mode), nullptr) << mode;
    EXPECT_EQ(error_, ENOENT) << mode;
  }
  EXPECT_EQ(make_picture(dir_ + "/no/such.bmp", "BM"), ENOENT);
  EXPECT_EQ(state().ems, 0);
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
}

// The cached and the plain stream answer the edge cases alike.
class StreamEdges : public CacheStream, public ::testing::WithParamInterface<const char*> {};

TEST_P(StreamEdges, ReadsAndSeeksAtTheEdges) {
  std::string path = write_file("abc.dat", std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                                                'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R',
                                                                'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'});
  FILE* f = open(path, GetParam());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(holds_copy(f), std::string(GetParam()) == "rb-");
  char buffer[20] = {};

  EXPECT_EQ(seek(f, 20, SEEK_SET), 0);
  EXPECT_EQ(read(buffer, 1, 20, f), 6);
  EXPECT_EQ(std::string(buffer, 6), "UVWXYZ");
  EXPECT_EQ(tell(f), 26);
  EXPECT_EQ(read(buffer, 1, 20, f), 0);

  EXPECT_EQ(seek(f, 0, SEEK_END), 0);
  EXPECT_EQ(tell(f), 26);
  EXPECT_EQ(seek(f, 10, SEEK_END), 0);
  EXPECT_EQ(tell(f), 36);
  EXPECT_EQ(read(buffer, 1, 1, f), 0);

  EXPECT_EQ(seek(f, 5, SEEK_SET), 0);
  EXPECT_EQ(seek(f, -6, SEEK_CUR), -1);
  EXPECT_EQ(seek(f, -27, SEEK_END), -1);
  EXPECT_EQ(seek(f, -1, SEEK_SET), -1);
  EXPECT_EQ(tell(f), 5);
  EXPECT_EQ(read(buffer, 1, 1, f), 1);
  EXPECT_EQ(buffer[0], 'F');

  EXPECT_EQ(seek(f, -26, SEEK_END), 0);
  EXPECT_EQ(read(buffer, 1, 0, f), 0);
  EXPECT_EQ(read(buffer, 1, 2, f), 2);
  EXPECT_EQ(std::string(buffer, 2), "AB");
  close(f);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamEdges, ::testing::Values("rb-", "rb"));

TEST_F(CacheStream, CachedReadMovesOnlyByWholeItems) {
  std::string path = write_file("a.dat", pattern_bytes(26, 4));
  FILE* f = open(path, "rb-");
  ASSERT_TRUE(holds_copy(f));
  uint8_t buffer[12];
  seek(f, 20, SEEK_SET);
  EXPECT_EQ(read(buffer, 4, 3, f), 1);
  EXPECT_EQ(tell(f), 24);
  EXPECT_EQ(read(buffer, 0, 3, f), 0);
  EXPECT_EQ(tell(f), 24);
  close(f);
}

TEST_F(CacheStream, CachedSeekHasNoUpperBoundButNeverOverflows) {
  std::string path = write_file("a.dat", pattern_bytes(26, 4));
  FILE* f = open(path, "rb-");
  ASSERT_TRUE(holds_copy(f));
  uint8_t buffer[4];
  EXPECT_EQ(seek(f, INT64_MAX, SEEK_SET), 0);
  EXPECT_EQ(read(buffer, 1, 4, f), 0);
  EXPECT_EQ(seek(f, 1, SEEK_CUR), -1);
  EXPECT_EQ(seek(f, INT64_MAX, SEEK_END), -1);
  EXPECT_EQ(tell(f), INT64_MAX);
  EXPECT_EQ(seek(f, 3, 7), -1);  // no such origin
  EXPECT_EQ(tell(f), INT64_MAX);
  close(f);
}

// Random reads and seeks on a cached and a plain stream over the same file
// must give the same results, bytes and positions.
TEST_F(CacheStream, CachedAndPlainAgreeOnRandomReadsAndSeeks) {
  struct file_case {
    size_t size;
    uint32_t seed;
  };
  for (file_case c : {file_case{40001, 11}, {32768, 12}, {1, 13}}) {
    SCOPED_TRACE(c.size);
    std::string path = write_file("r.dat", pattern_bytes(c.size, c.seed));
    FILE* cached = open(path, "rb-");
    FILE* plain = open(path, "rb");
    ASSERT_TRUE(holds_copy(cached));
    ASSERT_NE(plain, nullptr);

    std::mt19937 random(c.seed);
    const int64_t span = static_cast<int64_t>(c.size) + 3000;
    std::vector<uint8_t> from_cache(65535), from_plain(65535);
    for (int step = 0; step < 4000; ++step) {
      SCOPED_TRACE(step);
      if (random() % 2 == 0) {
        int origin = static_cast<int>(random() % 3);
        int64_t offset = static_cast<int64_t>(random() % (2 * span + 1)) - span;
        ASSERT_EQ(seek(cached, offset, origin), seek(plain, offset, origin))
            << "offset " << offset << " origin " << origin;
      } else {
        uint16_t count = random() % 8 == 0 ? static_cast<uint16_t>(random()) : random() % 1300;
        uint16_t got = read(from_cache.data(), 1, count, cached);
        ASSERT_EQ(got, read(from_plain.data(), 1, count, plain)) << "count " << count;
        ASSERT_TRUE(std::equal(from_cache.begin(), from_cache.begin() + got, from_plain.begin()));
      }
      ASSERT_EQ(tell(cached), tell(plain));
    }
    close(plain);
    close(cached);
  }
}

TEST_F(CacheStream, LeftoverReleaseFindsOnlyItsOwnLabel) {
  struct label_case {
    const char label[8];
    bool released;
  };
  const label_case cases[] = {{{'E', 'F', '_', 'T', 'M', 'P', 0, 0}, true},
                              {{'E', 'F', '_', 'T', 'M', 'P', 'X', 0}, false},
                              {{'e', 'f', '_', 't', 'm', 'p', 0, 0}, false}};
  for (const label_case& c : cases) {
    SCOPED_TRACE(std::string(c.label, 8));
    fresh_stream(ems_default_kb);
    ems_handle handle = ml_ems_reserve(100);
    ASSERT_EQ(ml_ems_label_handle(handle, c.label), 0);
    stream_->release_leftover();
    EXPECT_EQ(ems_substitute_handles_in_use(), c.released ? 0u : 1u);
    EXPECT_EQ(state().ems, 0);
  }
}

TEST_F(CacheStream, LeftoverReleaseGivesBackAnOpenCopy) {
  // The way out releases the copy of an archive whose reading was cut short.
  std::string path = write_file("a.dat", pattern_bytes(5000, 1));
  FILE* f = open(path, "rb-");
  ASSERT_TRUE(holds_copy(f));
  stream_->release_leftover();
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  std::fclose(f);
}

TEST_F(CacheStream, LeftoverReleaseWithoutEmsProbesAndDoesNothingElse) {
  fresh_stream(0);
  stream_->release_leftover();
  EXPECT_EQ(state().ems, -1);
}

bool reported = false;
void report_handles_on_first_write(const char*, size_t) {
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "handles at first output: %u\n", ems_substitute_handles_in_use());
}

TEST(CacheStreamRun, LeftoverHandleIsReleasedBeforeTheBanner) {
  ASSERT_EQ(ml_ems_label_handle(ml_ems_reserve(30950400), cache_label), 0);
  reported = false;
  catch_console(report_handles_on_first_write);
  char program[] = "datvista";
  char* argv[] = {program, nullptr};
  testing::internal::CaptureStderr();
  run_on(test_io().system, test_io().out, 1, argv);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "handles at first output: 0\n");
}

}  // namespace
