#include "output/emit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "context/out_name.h"
#include "context/palette.h"
#include "context/settings.h"
#include "output/bmp.h"
#include "platform/console.h"
#include "scripted_keys.h"
#include "stream/cache_stream.h"
#include "stream/le_bytes.h"
#include "test_support.h"
#include "tests/run_state.h"

namespace {

using bytes = std::vector<uint8_t>;

// Bytes before the picture in the source file, so that "the stream's position"
// is never simply the file's start.
constexpr long lead_in = 5;

using test_support::read_file_bytes;
bytes read_file(const std::string& path) { return read_file_bytes(path); }

// Source pixels whose every byte tells its row and column apart.
bytes pattern(size_t size, int seed) {
  bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 7 + seed);
  return data;
}

uint32_t le32(const bytes& data, size_t at) { return read_le32(data.data() + at); }

// The BMP rows the format asks for: bottom-up, each source row twice, nibbles
// exchanged at 4 bits, zero up to the stride.
bytes expected_rows(int bits, int w, int h, const bytes& source) {
  int row_bytes = bits == 4 ? w / 2 : w;
  int stride = bits == 4 ? (w + 7) / 8 * 4 : (w + 3) / 4 * 4;
  bytes rows;
  for (int k = 0; k < 2 * h; ++k) {
    int r = h - 1 - k / 2;
    for (int i = 0; i < stride; ++i) {
      uint8_t b = 0;
      if (i < row_bytes && static_cast<size_t>(r * row_bytes + i) < source.size()) {
        b = source[static_cast<size_t>(r * row_bytes + i)];
        if (bits == 4) b = static_cast<uint8_t>(b >> 4 | b << 4);
      }
      rows.push_back(b);
    }
  }
  return rows;
}

using test_support::capture_console;
using test_support::console_text;
using test_support::console_to_stderr;

// A source file and an output folder per test; keys come from a script that
// holds none unless a test gives some.
class Emit : public ::testing::Test {
 protected:
  void SetUp() override {
    run_state_reset();
    scripted_keys::play("", "");
    console_text.clear();
    console_set_sink(capture_console);
    // Converter mode as start-up sets it: save at once, never wait.
    convert_only = 1;
    wait_key = 0;
    for (int i = 0; i < 1024; ++i) palette[i] = static_cast<uint8_t>(255 - i % 251);
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    dir_ = std::string(tmp ? tmp : "/tmp") + "/emit/" + name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (source_) cache_close(source_);
    run_state_reset();
  }

  // Opens a source holding `pixels` after a lead-in and before a tail, at the
  // first pixel byte.
  FILE* open_source(const bytes& pixels) { return open_exact(bytes(lead_in, 0xEE), pixels, bytes(9, 0xDD)); }
  // Opens a source that ends where `pixels` end, at the first of them.
  FILE* open_exact(const bytes& before, const bytes& pixels, const bytes& after = {}) {
    std::string path = dir_ + "/source.dat";
    FILE* out = std::fopen(path.c_str(), "wb");
    for (const bytes* part : {&before, &pixels, &after}) {
      if (!part->empty()) std::fwrite(part->data(), 1, part->size(), out);
    }
    std::fclose(out);
    source_ = cache_open(path.c_str(), "rb-");
    cache_seek(source_, static_cast<int64_t>(before.size()), 0);
    return source_;
  }
  std::string set_out(const char* name) {
    std::string path = dir_ + "/" + name;
    std::snprintf(out_path, sizeof out_path, "%s", path.c_str());
    return path;
  }
  long position() { return static_cast<long>(cache_tell(source_)); }

  std::string dir_;
  FILE* source_ = nullptr;
};

struct picture_case {
  int bits, w, h;
  uint32_t size_image, file_size;
};
void PrintTo(const picture_case& c, std::ostream* os) { *os << c.bits << "-bit " << c.w << "x" << c.h; }

class EmitSizes : public Emit, public ::testing::WithParamInterface<picture_case> {};

TEST_P(EmitSizes, WritesTheLineDoubledBmp) {
  const picture_case& c = GetParam();
  size_t row_bytes = static_cast<size_t>(c.bits == 4 ? c.w / 2 : c.w);
  bytes source = pattern(row_bytes * static_cast<size_t>(c.h), c.w);
  FILE* stream = open_source(source);
  std::string path = set_out("p.bmp");
  if (c.bits == 4) {
    emit_picture_4bpp(stream, c.w, c.h);
  } else {
    emit_picture_8bpp(stream, c.w, c.h);
  }
  bytes file = read_file(path);
  ASSERT_EQ(file.size(), c.file_size);
  EXPECT_EQ(le32(file, 2), c.file_size) << "bfSize";
  EXPECT_EQ(le32(file, 34), c.size_image) << "biSizeImage";
  EXPECT_EQ(le32(file, 18), static_cast<uint32_t>(c.w));
  EXPECT_EQ(le32(file, 22), static_cast<uint32_t>(2 * c.h));
  EXPECT_EQ(file[28], c.bits);
  size_t colours = c.bits == 4 ? 64 : 1024;
  EXPECT_EQ(0, std::memcmp(file.data() + 54, palette, colours));
  bytes rows(file.begin() + static_cast<long>(54 + colours), file.end());
  EXPECT_EQ(rows, expected_rows(c.bits, c.w, c.h, source));
  EXPECT_EQ(position(), lead_in + static_cast<long>(source.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmitSizes,
    ::testing::Values(picture_case{4, 4, 2, 16, 134}, picture_case{4, 8, 3, 24, 142},
                      picture_case{4, 12, 2, 32, 150}, picture_case{4, 112, 56, 6272, 6390},
                      picture_case{8, 1, 2, 16, 1094}, picture_case{8, 2, 2, 16, 1094},
                      picture_case{8, 3, 2, 16, 1094}, picture_case{8, 4, 2, 16, 1094},
                      picture_case{8, 5, 2, 32, 1110}, picture_case{8, 6, 2, 32, 1110},
                      picture_case{8, 7, 2, 32, 1110}, picture_case{8, 8, 2, 32, 1110},
                      picture_case{8, 640, 144, 184320, 185398},
                      picture_case{8, 320, 144, 92160, 93238},
                      picture_case{4, max_picture_width, 2, 8192, 8310},
                      picture_case{8, max_picture_width, 2, 16384, 17462}),
    [](const ::testing::TestParamInfo<picture_case>& info) {
      return "bits" + std::to_string(info.param.bits) + "_" + std::to_string(info.param.w) + "x" +
             std::to_string(info.param.h);
    });

TEST_F(Emit, NibblesExchangedAndRowsBottomUpTwice) {
  // 4-bit, 4 x 3: rows 21 43 / 65 87 / a9 cb, left pixel in the low nibble.
  FILE* stream = open_source({0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB});
  std::string path = set_out("n.bmp");
  emit_picture_4bpp(stream, 4, 3);
  bytes file = read_file(path);
  ASSERT_EQ(file.size(), 118u + 24u);
  bytes rows(file.begin() + 118, file.end());
  EXPECT_EQ(rows, (bytes{0x9A, 0xBC, 0, 0, 0x9A, 0xBC, 0, 0, 0x56, 0x78, 0, 0,
                         0x56, 0x78, 0, 0, 0x12, 0x34, 0, 0, 0x12, 0x34, 0, 0}));
}

TEST_F(Emit, RowsTheArchiveCutsShortAreZero) {
  // An 8-bit 4 x 3 picture of which the archive holds only 6 bytes.
  FILE* stream = open_exact(bytes(lead_in, 0xEE), {1, 2, 3, 4, 5, 6});
  std::string path = set_out("short.bmp");
  emit_picture_8bpp(stream, 4, 3);
  bytes out = read_file(path);
  ASSERT_EQ(out.size(), 1078u + 24u);
  bytes rows(out.begin() + 1078, out.end());
  EXPECT_EQ(rows, (bytes{0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 0, 0, 5, 6, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_EQ(position(), lead_in + 12) << "just past the picture, as if it had been whole";
}

TEST_F(Emit, PictureBeyondTheRowBuffersIsPassedOver) {
  struct {
    int w, h;
    long moved;
  } cases[] = {{max_picture_width + 4, 2, 2L * (max_picture_width + 4)},
               {8, max_picture_height + 1, 8L * (max_picture_height + 1)},
               {-8, 2, 0},
               {8, -2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    FILE* stream = open_source(pattern(64, 1));
    std::string path = set_out("big.bmp");
    emit_picture_8bpp(stream, c.w, c.h);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(position(), lead_in + c.moved);
    cache_close(source_);
    source_ = nullptr;
  }
}

// Runs `emit` with its wait answered by `key`.
void answer_wait(char key, void (*emit)(FILE*, int, int), FILE* stream, int w, int h) {
  scripted_keys::play("", std::string(1, key));
  emit(stream, w, h);
  EXPECT_EQ(scripted_keys::state.waits, 1);
}

TEST_F(Emit, ViewerSavesOnlyOnSAndLeavesTheStreamPastThePixels) {
  struct {
    char key;
    int bits;
    bool saved;
  } cases[] = {{'S', 8, true}, {'s', 4, true}, {'n', 8, false}, {' ', 4, false}};
  convert_only = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.key + " bits " + std::to_string(c.bits));
    wait_key = 1;
    bytes source = pattern(c.bits == 4 ? 3 * 8 : 3 * 16, c.key);
    FILE* stream = open_source(source);
    std::string path = set_out(c.key == 's' ? "lower.bmp" : "shown.bmp");
    std::filesystem::remove(path);
    answer_wait(c.key, c.bits == 4 ? emit_picture_4bpp : emit_picture_8bpp, stream, 16, 3);
    EXPECT_EQ(std::filesystem::exists(path), c.saved);
    if (c.saved) {
      bytes file = read_file(path);
      size_t offset = c.bits == 4 ? 118 : 1078;
      ASSERT_GT(file.size(), offset);
      EXPECT_EQ(bytes(file.begin() + static_cast<long>(offset), file.end()),
                expected_rows(c.bits, 16, 3, source));
    }
    EXPECT_EQ(wait_key, 1) << "given back after the save";
    EXPECT_EQ(position(), lead_in + static_cast<long>(source.size()));
    cache_close(source_);
    source_ = nullptr;
  }
}

TEST_F(Emit, ConverterModeWritesEveryPictureWithoutWaiting) {
  FILE* stream = open_source(pattern(2 * 8 + 2 * 4, 3));
  std::string first = set_out("a.bmp");
  emit_picture_8bpp(stream, 8, 2);
  std::string second = set_out("b.bmp");
  emit_picture_4bpp(stream, 8, 2);
  EXPECT_EQ(read_file(first).size(), 1078u + 32u);
  EXPECT_EQ(read_file(second).size(), 118u + 16u);
  EXPECT_EQ(scripted_keys::state.waits, 0);
  EXPECT_EQ(scripted_keys::state.shows, 0);
  EXPECT_EQ(console_text, "") << "no bell, no text";
}

using EmitDeathTest = Emit;

TEST_F(EmitDeathTest, FileThatCannotBeCreatedEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FILE* stream = open_source(pattern(8, 1));
  set_out("no-such-folder/x.bmp");
  EXPECT_EXIT(
      {
        console_set_sink(console_to_stderr);
        emit_picture_8bpp(stream, 4, 2);
      },
      ::testing::ExitedWithCode(1), "\nﾌｧｲﾙが作れません.\n");
}

// The disk fills up (a file size limit) during the second of two pictures:
// inside the file layer's buffer, so that only the close finds it, or at a row.
struct full_disk_case {
  const char* name;
  int w, h;
  rlim_t limit;
};
void PrintTo(const full_disk_case& c, std::ostream* os) { *os << c.name; }

class EmitFullDiskDeathTest : public Emit, public ::testing::WithParamInterface<full_disk_case> {};

TEST_P(EmitFullDiskDeathTest, EndsTheRunAndKeepsEarlierFilesWhole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const full_disk_case& c = GetParam();
  bytes source = pattern(4 * 2 + static_cast<size_t>(c.w * c.h), 2);
  FILE* stream = open_source(source);
  std::string first = dir_ + "/first.bmp";
  std::string second = dir_ + "/second.bmp";
  EXPECT_EXIT(
      {
        console_set_sink(console_to_stderr);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = c.limit;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::snprintf(out_path, sizeof out_path, "%s", first.c_str());
        emit_picture_8bpp(stream, 4, 2);
        std::snprintf(out_path, sizeof out_path, "%s", second.c_str());
        emit_picture_8bpp(stream, c.w, c.h);
      },
      ::testing::ExitedWithCode(1), "\nﾌｧｲﾙが書けません.\n");
  bytes whole = read_file(first);
  ASSERT_EQ(whole.size(), 1078u + 16u);
  EXPECT_EQ(bytes(whole.begin() + 1078, whole.end()),
            expected_rows(8, 4, 2, bytes(source.begin(), source.begin() + 8)));
  EXPECT_LE(read_file(second).size(), c.limit);
}

INSTANTIATE_TEST_SUITE_P(Where, EmitFullDiskDeathTest,
                         ::testing::Values(full_disk_case{"at_close", 64, 16, 2000},
                                           full_disk_case{"at_a_row", 640, 144, 100000}),
                         [](const ::testing::TestParamInfo<full_disk_case>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(EmitDeathTest, EscapeWhileWaitingEndsTheRunWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FILE* stream = open_source(pattern(8, 1));
  std::string path = set_out("esc.bmp");
  EXPECT_EXIT(
      {
        console_set_sink(console_to_stderr);
        convert_only = 0;
        wait_key = 1;
        scripted_keys::play("", "\x1b");
        emit_picture_8bpp(stream, 4, 2);
      },
      ::testing::ExitedWithCode(0), "\n中断します.\n");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
