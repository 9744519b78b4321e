#pragma once
// Helpers for the archive decoder tests: TIM images built byte by byte,
// archive files with records at chosen offsets, a scratch folder per test
// with a run context set for converter mode, and a reader for the BMP files
// that come out.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/catalogue.h"
#include "archive/layout_table.h"
#include "context/run_context.h"
#include "convert/convert_archive.h"
#include "platform/host/console.h"
#include "platform/ml_keys.h"
#include "stream/cache_stream.h"
#include "stream/le_bytes.h"
#include "test_support.h"
#include "tests/run_setup.h"

namespace archive_test {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

// Little-endian fields of a growing byte vector.
inline void put16(bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  write_le16(b.data() + at, v);
}

inline void put32(bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  write_le32(b.data() + at, v);
}

inline uint32_t get32(const bytes& b, size_t at) { return read_le32(b.data() + at); }

// A PlayStation colour from its 5-bit channels, and a channel as the BMP holds it.
inline uint16_t ps_colour(unsigned r, unsigned g, unsigned b) { return r | g << 5 | b << 10; }
inline uint8_t widen5(unsigned v) { return v * 255 / 31; }

struct tim_spec {
  uint16_t flags = 8;            // 8: 4-bit pixels, 9: 8-bit pixels
  uint16_t units = 2;            // W, the row length in 16-bit units
  uint16_t rows = 3;             // H
  uint16_t declared_tables = 1;  // T as stored
  int tables_written = -1;       // tables stored in the block; -1: as declared, at least one
  int64_t clut_length = -1;      // L as stored; -1: the length of the tables written
  unsigned seed = 1;             // varies the colours and pixels between images
};

struct tim_image {
  bytes data;
  std::vector<std::vector<uint16_t>> tables;  // the tables stored, in PlayStation colours
  int width = 0;                              // in pixels
  int height = 0;
  std::vector<uint8_t> pixels;                // one colour index per pixel, rows top to bottom
};

// Builds a TIM image. Colours differ in every channel and between tables (bit
// 15 is set on odd entries, which must not matter); pixels form a pattern that
// no flip or shift leaves alone.
inline tim_image make_tim(const tim_spec& s) {
  const bool four_bit = s.flags == 8;
  const int colours = four_bit ? 16 : 256;
  const int written = s.tables_written >= 0 ? s.tables_written : (s.declared_tables ? s.declared_tables : 1);
  const uint32_t length =
      s.clut_length >= 0 ? static_cast<uint32_t>(s.clut_length) : 12 + written * colours * 2;
  tim_image tim;
  tim.width = four_bit ? s.units * 4 : s.units * 2;
  tim.height = s.rows;
  bytes& b = tim.data;
  put32(b, 0, 0x10);
  put32(b, 4, s.flags);
  put32(b, 8, length);
  put16(b, 12, 0x140);
  put16(b, 14, 0x1E0);
  put16(b, 16, colours);
  put16(b, 18, s.declared_tables);
  for (int t = 0; t < written; ++t) {
    std::vector<uint16_t> table;
    for (int i = 0; i < colours; ++i) {
      uint16_t c = ps_colour((i + 5 * t + s.seed) % 32, (3 * i + 11 * t + 2 * s.seed) % 32,
                             (31 - (i + 7 * t + s.seed) % 32));
      if (i & 1) c |= 0x8000;
      table.push_back(c);
      put16(b, 20 + (t * colours + i) * 2, c);
    }
    tim.tables.push_back(table);
  }
  const size_t at = 8 + length;
  put32(b, at, 12 + s.units * 2 * s.rows);
  put16(b, at + 4, 0);
  put16(b, at + 6, 0);
  put16(b, at + 8, s.units);
  put16(b, at + 10, s.rows);
  for (int y = 0; y < tim.height; ++y)
    for (int x = 0; x < tim.width; ++x) tim.pixels.push_back((x * 3 + y * y + s.seed + (x > y)) % colours);
  size_t p = at + 12;
  b.resize(p + static_cast<size_t>(s.units) * 2 * s.rows);
  for (size_t i = 0; i < tim.pixels.size(); p++) {
    if (four_bit) {
      b[p] = tim.pixels[i] | tim.pixels[i + 1] << 4;
      i += 2;
    } else {
      b[p] = tim.pixels[i++];
    }
  }
  return tim;
}

// A 4-bit TIM of 8 x 3 pixels and `tables` colour tables: 44 + 32 x tables
// bytes, its tables from byte 20, its 12 pixel bytes the last.
inline bytes small_4bit_tim(uint16_t tables) {
  return make_tim({.flags = 8, .units = 2, .rows = 3, .declared_tables = tables}).data;
}

// The first `length` bytes of `b`.
inline bytes cut_to(bytes b, size_t length) {
  b.resize(length);
  return b;
}

// A test's name from its case's description: the letters and digits.
inline std::string case_name(const char* what) {
  std::string name;
  for (const char* at = what; *at; ++at)
    if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
  return name;
}

// Writes a file holding `parts` at their offsets, zeros between them.
inline void write_archive(const fs::path& path, const std::vector<std::pair<uint32_t, bytes>>& parts) {
  bytes file;
  for (const auto& [offset, data] : parts) {
    if (data.empty()) continue;
    if (file.size() < offset + data.size()) file.resize(offset + data.size());
    std::memcpy(file.data() + offset, data.data(), data.size());
  }
  FILE* f = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!file.empty()) {
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
  }
  std::fclose(f);
}

inline bytes read_whole(const fs::path& path) { return test_support::read_file_bytes(path.string()); }

// A BMP as written: what its header says and the colour index of each pixel.
struct bmp_picture {
  bool ok = false;
  int width = 0;
  int height = 0;  // in BMP rows, line-doubled
  int bits = 0;
  bytes file;

  // Palette entry i as blue, green, red, 0.
  const uint8_t* entry(int i) const { return file.data() + 54 + i * 4; }

  // Colour index of pixel (x, line), line 0 being the top of the picture.
  int index(int x, int line) const {
    const int stride = bits == 4 ? (width + 7) / 8 * 4 : (width + 3) / 4 * 4;
    const size_t row = get32(file, 10) + static_cast<size_t>(height - 1 - line) * stride;
    if (bits == 8) return file[row + x];
    const uint8_t b = file[row + x / 2];
    return x % 2 == 0 ? b >> 4 : b & 0x0F;
  }
};

inline bmp_picture read_bmp(const fs::path& path) {
  bmp_picture bmp;
  bmp.file = read_whole(path);
  const bytes& f = bmp.file;
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return bmp;
  bmp.width = static_cast<int32_t>(get32(f, 18));
  bmp.height = static_cast<int32_t>(get32(f, 22));
  bmp.bits = read_le16(f.data() + 28);
  bmp.ok = get32(f, 2) == f.size() && (bmp.bits == 4 || bmp.bits == 8) && bmp.width > 0 && bmp.height > 0;
  return bmp;
}

// Checks that `bmp` is the TIM's picture in the colours of table `table`,
// line-doubled.
inline void expect_shows(const bmp_picture& bmp, const tim_image& tim, int table) {
  ASSERT_TRUE(bmp.ok);
  ASSERT_EQ(bmp.width, tim.width);
  ASSERT_EQ(bmp.height, tim.height * 2);
  const int colours = bmp.bits == 4 ? 16 : 256;
  ASSERT_EQ(colours, static_cast<int>(tim.tables[table].size()));
  for (int i = 0; i < colours; ++i) {
    const uint16_t c = tim.tables[table][i];
    const uint8_t* e = bmp.entry(i);
    ASSERT_EQ(e[0], widen5(c >> 10 & 31)) << "entry " << i;
    ASSERT_EQ(e[1], widen5(c >> 5 & 31)) << "entry " << i;
    ASSERT_EQ(e[2], widen5(c & 31)) << "entry " << i;
    ASSERT_EQ(e[3], 0);
  }
  for (int y = 0; y < tim.height; ++y)
    for (int x = 0; x < tim.width; ++x) {
      const int want = tim.pixels[y * tim.width + x];
      ASSERT_EQ(bmp.index(x, 2 * y), want) << "pixel " << x << "," << y;
      ASSERT_EQ(bmp.index(x, 2 * y + 1), want) << "pixel " << x << "," << y;
    }
}

inline void discard_console(const char*, size_t) {}

// The open descriptors that are no folder: the host keeps the folder of the
// pictures it made open.
inline size_t open_descriptors() {
  size_t n = 0;
#ifdef _WIN32
  // Windows has no list of a process's descriptors to read: nothing counted.
  return n;
#endif
  for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) {
    std::error_code error;
    if (!fs::is_directory(it->path(), error)) ++n;
  }
  return n;
}

// A scratch folder per test (archives in in/, pictures in out/) and a run
// context as a converter run starts it.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : leaf)
      if (c == '/') c = '_';
    root_ = fs::path(tmp ? tmp : "/tmp") / "archive" / leaf;
    fs::remove_all(root_);
    fs::create_directories(root_ / "in");
    fs::create_directories(root_ / "out");

    start_converter_run(&ctx_, (root_ / "out").string().c_str());
    catch_console(discard_console);
    descriptors_ = open_descriptors();
  }

  void TearDown() override { catch_console(nullptr); }

  // The path of archive `file_name` in in/.
  std::string archive(const char* file_name) { return (root_ / "in" / file_name).string(); }

  // Reads the archive at `path` into `catalogue` through its layout (chosen
  // by its base name, as the walk chooses it).
  void read_catalogue(const std::string& path, archive_catalogue* catalogue) {
    const archive_layout* layout = find_layout(fs::path(path).stem().string().c_str());
    ASSERT_NE(layout, nullptr) << path;
    int error = 0;
    ASSERT_TRUE(catalogue_open(*ctx_.io.stream, path.c_str(), *layout, catalogue, &error)) << path << ": " << error;
  }

  // Converts the archive at `path` as a converter run does; its outcome.
  outcome convert(const std::string& path) {
    archive_catalogue catalogue;
    read_catalogue(path, &catalogue);
    if (!catalogue.stream) return outcome::fail;
    const outcome how = convert_archive(&ctx_, catalogue);
    catalogue_close(&catalogue);
    return how;
  }

  fs::path out(const std::string& name) const { return root_ / "out" / name; }

  // Takes every picture out of out/, the folder itself kept.
  void empty_out() const {
    for (const auto& e : fs::directory_iterator(root_ / "out")) fs::remove_all(e.path());
  }

  std::set<std::string> written() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ / "out")) names.insert(e.path().filename().string());
    return names;
  }

  // Nothing was written beside the archives and the output folder, and the
  // decoder left no file open and no EMS copy held.
  void expect_clean_end() const {
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(root_)) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"in", "out"}));
    for (const auto& e : fs::directory_iterator(root_ / "in"))
      EXPECT_NE(e.path().extension(), ".bmp") << e.path();
    EXPECT_EQ(ctx_.io.stream->state().cached, nullptr);
    EXPECT_EQ(open_descriptors(), descriptors_);
  }

  fs::path root_;
  size_t descriptors_ = 0;
  run_context ctx_;
};

}  // namespace archive_test
