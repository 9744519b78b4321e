#include "stream/cache_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/host/console.h"
#include "platform/ml_ems.h"
#include "run/startup.h"

namespace {

constexpr long default_pool_kb = 65536;

std::vector<uint8_t> pattern_bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

class CacheStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ems_substitute_reset(default_pool_kb);
    cache_stream_reset();
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    dir_ = std::string(tmp ? tmp : "/tmp") + "/stream_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ems_substitute_reset(default_pool_kb);
  }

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
  static std::vector<uint8_t> read_rest(FILE* f) {
    std::vector<uint8_t> all;
    uint8_t buffer[1000];
    while (uint16_t n = cache_read(buffer, 1, sizeof buffer, f)) all.insert(all.end(), buffer, buffer + n);
    return all;
  }

  static bool holds_copy(FILE* f) { return cache_stream_state().ems == 1 && cache_stream_state().cached == f; }

  std::string dir_;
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
    FILE* f = cache_open(path.c_str(), "rb-");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(holds_copy(f), c.pages != 0);
    EXPECT_EQ(ems_substitute_pages_in_use(), c.pages);
    if (c.pages != 0) {
      EXPECT_EQ(ml_ems_lookup_label(cache_label), cache_stream_state().handle);
    }
    EXPECT_EQ(read_rest(f), bytes);
    EXPECT_EQ(cache_close(f), 0);
    EXPECT_EQ(cache_stream_state().ems, 0);
    EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  }
}

TEST_F(CacheStream, OneCopyAtATime) {
  std::string a = write_file("a.dat", pattern_bytes(5000, 1));
  std::string b = write_file("b.dat", pattern_bytes(3000, 2));
  FILE* first = cache_open(a.c_str(), "rb-");
  FILE* second = cache_open(b.c_str(), "rb-");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(holds_copy(first));
  EXPECT_EQ(read_rest(second), pattern_bytes(3000, 2));  // plain, yet the same bytes

  cache_close(second);
  EXPECT_TRUE(holds_copy(first));
  EXPECT_EQ(ems_substitute_handles_in_use(), 1u);
  EXPECT_EQ(read_rest(first), pattern_bytes(5000, 1));

  cache_close(first);
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  FILE* again = cache_open(b.c_str(), "rb-");
  EXPECT_TRUE(holds_copy(again));
  cache_close(again);
}

TEST_F(CacheStream, OtherModesPassThroughWhileACopyIsHeld) {
  std::string a = write_file("a.dat", pattern_bytes(5000, 1));
  FILE* archive = cache_open(a.c_str(), "rb-");
  ASSERT_TRUE(holds_copy(archive));

  std::string out = dir_ + "/out.bmp";
  FILE* bmp = cache_open(out.c_str(), "wb");
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(std::fwrite("BM", 1, 2, bmp), 2u);
  EXPECT_EQ(cache_tell(bmp), 2);
  EXPECT_EQ(cache_close(bmp), 0);
  EXPECT_TRUE(holds_copy(archive));

  FILE* plain = cache_open(out.c_str(), "rb");
  char back[3] = {};
  EXPECT_EQ(cache_read(back, 1, 3, plain), 2);
  EXPECT_STREQ(back, "BM");
  cache_close(plain);
  EXPECT_TRUE(holds_copy(archive));
  cache_close(archive);
}

TEST_F(CacheStream, PlainRbNeverUsesEms) {
  std::string a = write_file("a.dat", pattern_bytes(5000, 1));
  FILE* f = cache_open(a.c_str(), "rb");
  EXPECT_FALSE(holds_copy(f));
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  cache_close(f);
}

TEST_F(CacheStream, TooLittleOrNoEmsFallsBackToAPlainStream) {
  struct pool_case {
    long pool_kb;
    int16_t state_after;
  };
  for (pool_case c : {pool_case{0, -1}, {16, 0}}) {
    SCOPED_TRACE(c.pool_kb);
    ems_substitute_reset(c.pool_kb);
    cache_stream_reset();
    std::vector<uint8_t> bytes = pattern_bytes(16385, 3);
    std::string path = write_file("a.dat", bytes);
    FILE* f = cache_open(path.c_str(), "rb-");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(cache_stream_state().ems, c.state_after);
    EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
    EXPECT_EQ(read_rest(f), bytes);
    cache_close(f);
  }
}

TEST_F(CacheStream, FailedFillReleasesTheHandleAndFallsBack) {
  // A directory has a size but cannot be read: the fill fails after the
  // reservation succeeded.
  std::string sub = dir_ + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  struct stat st;
  ASSERT_EQ(stat(sub.c_str(), &st), 0);
  if (st.st_size == 0) GTEST_SKIP() << "directories report no size here";
  FILE* f = cache_open(sub.c_str(), "rb-");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(cache_stream_state().ems, 0);
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  if (f) cache_close(f);

  std::string a = write_file("a.dat", pattern_bytes(100, 1));
  FILE* next = cache_open(a.c_str(), "rb-");
  EXPECT_TRUE(holds_copy(next));
  cache_close(next);
}

TEST_F(CacheStream, MissingFileGivesNullInEveryMode) {
  std::string missing = dir_ + "/missing.dat";
  for (const char* mode : {"rb-", "rb"}) EXPECT_EQ(cache_open(missing.c_str(), mode), nullptr) << mode;
  EXPECT_EQ(cache_open((dir_ + "/no/such.bmp").c_str(), "wb"), nullptr);
  EXPECT_EQ(cache_stream_state().ems, 0);
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
}

// The cached and the plain stream answer the edge cases alike.
class StreamEdges : public CacheStream, public ::testing::WithParamInterface<const char*> {};

TEST_P(StreamEdges, ReadsAndSeeksAtTheEdges) {
  std::string path = write_file("abc.dat", std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                                                'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R',
                                                                'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'});
  FILE* f = cache_open(path.c_str(), GetParam());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(holds_copy(f), std::string(GetParam()) == "rb-");
  char buffer[20] = {};

  EXPECT_EQ(cache_seek(f, 20, SEEK_SET), 0);
  EXPECT_EQ(cache_read(buffer, 1, 20, f), 6);
  EXPECT_EQ(std::string(buffer, 6), "UVWXYZ");
  EXPECT_EQ(cache_tell(f), 26);
  EXPECT_EQ(cache_read(buffer, 1, 20, f), 0);

  EXPECT_EQ(cache_seek(f, 0, SEEK_END), 0);
  EXPECT_EQ(cache_tell(f), 26);
  EXPECT_EQ(cache_seek(f, 10, SEEK_END), 0);
  EXPECT_EQ(cache_tell(f), 36);
  EXPECT_EQ(cache_read(buffer, 1, 1, f), 0);

  EXPECT_EQ(cache_seek(f, 5, SEEK_SET), 0);
  EXPECT_EQ(cache_seek(f, -6, SEEK_CUR), -1);
  EXPECT_EQ(cache_seek(f, -27, SEEK_END), -1);
  EXPECT_EQ(cache_seek(f, -1, SEEK_SET), -1);
  EXPECT_EQ(cache_tell(f), 5);
  EXPECT_EQ(cache_read(buffer, 1, 1, f), 1);
  EXPECT_EQ(buffer[0], 'F');

  EXPECT_EQ(cache_seek(f, -26, SEEK_END), 0);
  EXPECT_EQ(cache_read(buffer, 1, 0, f), 0);
  EXPECT_EQ(cache_read(buffer, 1, 2, f), 2);
  EXPECT_EQ(std::string(buffer, 2), "AB");
  cache_close(f);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamEdges, ::testing::Values("rb-", "rb"));

TEST_F(CacheStream, CachedReadMovesOnlyByWholeItems) {
  std::string path = write_file("a.dat", pattern_bytes(26, 4));
  FILE* f = cache_open(path.c_str(), "rb-");
  ASSERT_TRUE(holds_copy(f));
  uint8_t buffer[12];
  cache_seek(f, 20, SEEK_SET);
  EXPECT_EQ(cache_read(buffer, 4, 3, f), 1);
  EXPECT_EQ(cache_tell(f), 24);
  EXPECT_EQ(cache_read(buffer, 0, 3, f), 0);
  EXPECT_EQ(cache_tell(f), 24);
  cache_close(f);
}

TEST_F(CacheStream, CachedSeekHasNoUpperBoundButNeverOverflows) {
  std::string path = write_file("a.dat", pattern_bytes(26, 4));
  FILE* f = cache_open(path.c_str(), "rb-");
  ASSERT_TRUE(holds_copy(f));
  uint8_t buffer[4];
  EXPECT_EQ(cache_seek(f, INT64_MAX, SEEK_SET), 0);
  EXPECT_EQ(cache_read(buffer, 1, 4, f), 0);
  EXPECT_EQ(cache_seek(f, 1, SEEK_CUR), -1);
  EXPECT_EQ(cache_seek(f, INT64_MAX, SEEK_END), -1);
  EXPECT_EQ(cache_tell(f), INT64_MAX);
  EXPECT_EQ(cache_seek(f, 3, 7), -1);  // no such origin
  EXPECT_EQ(cache_tell(f), INT64_MAX);
  cache_close(f);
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
    FILE* cached = cache_open(path.c_str(), "rb-");
    FILE* plain = cache_open(path.c_str(), "rb");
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
        ASSERT_EQ(cache_seek(cached, offset, origin), cache_seek(plain, offset, origin))
            << "offset " << offset << " origin " << origin;
      } else {
        uint16_t count = random() % 8 == 0 ? static_cast<uint16_t>(random()) : random() % 1300;
        uint16_t got = cache_read(from_cache.data(), 1, count, cached);
        ASSERT_EQ(got, cache_read(from_plain.data(), 1, count, plain)) << "count " << count;
        ASSERT_TRUE(std::equal(from_cache.begin(), from_cache.begin() + got, from_plain.begin()));
      }
      ASSERT_EQ(cache_tell(cached), cache_tell(plain));
    }
    cache_close(plain);
    cache_close(cached);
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
    ems_substitute_reset(default_pool_kb);
    cache_stream_reset();
    ems_handle handle = ml_ems_reserve(100);
    ASSERT_EQ(ml_ems_label_handle(handle, c.label), 0);
    ems_release_leftover();
    EXPECT_EQ(ems_substitute_handles_in_use(), c.released ? 0u : 1u);
    EXPECT_EQ(cache_stream_state().ems, 0);
  }
}

TEST_F(CacheStream, LeftoverReleaseGivesBackAnOpenCopy) {
  // The way out releases the copy of an archive whose reading was cut short.
  std::string path = write_file("a.dat", pattern_bytes(5000, 1));
  FILE* f = cache_open(path.c_str(), "rb-");
  ASSERT_TRUE(holds_copy(f));
  ems_release_leftover();
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  std::fclose(f);
}

TEST_F(CacheStream, LeftoverReleaseWithoutEmsProbesAndDoesNothingElse) {
  ems_substitute_reset(0);
  ems_release_leftover();
  EXPECT_EQ(cache_stream_state().ems, -1);
}

void report_handles_on_first_write(const char*, size_t) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "handles at first output: %u\n", ems_substitute_handles_in_use());
}

TEST(CacheStreamRun, LeftoverHandleIsReleasedBeforeTheBanner) {
  ems_substitute_reset(default_pool_kb);
  cache_stream_reset();
  ASSERT_EQ(ml_ems_label_handle(ml_ems_reserve(30950400), cache_label), 0);
  console_reset();
  console_set_sink(report_handles_on_first_write);
  char program[] = "datvista";
  char* argv[] = {program, nullptr};
  testing::internal::CaptureStderr();
  run_datvista(1, argv);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "handles at first output: 0\n");
  console_reset();
  ems_substitute_reset(default_pool_kb);
}

}  // namespace
