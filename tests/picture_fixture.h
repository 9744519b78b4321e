#pragma once
// For the tests of what is done with a catalogue's pictures (saving, showing,
// converting): a scratch folder per test, a source file of chosen bytes, a
// catalogue over it built by hand (so that every offset and flag is the
// test's own), a run context as a converter run starts it, the console
// caught and keys from a script that holds none.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/catalogue.h"
#include "archive/layout_table.h"
#include "archive/picture_image.h"
#include "context/run_context.h"
#include "platform/host/console.h"
#include "scripted_keys.h"
#include "stream/cache_stream.h"
#include "test_support.h"
#include "tests/run_setup.h"

namespace picture_test {

using bytes = std::vector<uint8_t>;

// Bytes before the pictures in the source file, so that an offset counted
// from the wrong place shows.
constexpr int64_t lead_in = 5;

// The widest picture a TIM gives: 1024 16-bit units of 4-bit pixels.
constexpr int widest_picture = 4096;

// Source pixels whose every byte tells its row and column apart.
inline bytes pattern(size_t size, int seed) {
  bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 7 + seed);
  return data;
}

// The BMP rows the format asks for: bottom-up, each source row twice, nibbles
// exchanged at 4 bits, zero up to the stride and where `source` ends.
inline bytes expected_rows(int bits, int w, int h, const bytes& source) {
  const int row_bytes = bits == 4 ? w / 2 : w;
  const int stride = bits == 4 ? (w + 7) / 8 * 4 : (w + 3) / 4 * 4;
  bytes rows;
  for (int k = 0; k < 2 * h; ++k) {
    const int r = h - 1 - k / 2;
    for (int i = 0; i < stride; ++i) {
      uint8_t b = 0;
      const size_t at = static_cast<size_t>(r * row_bytes + i);
      if (i < row_bytes && at < source.size()) {
        b = source[at];
        if (bits == 4) b = static_cast<uint8_t>(b >> 4 | b << 4);
      }
      rows.push_back(b);
    }
  }
  return rows;
}

// A picture whose pixels start at `pixels_at`, numbered `number`, its colour
// table at `table_at`, held whole.
inline catalogue_picture picture_of(int bits, int w, int h, int64_t pixels_at, int number = -1,
                                    int64_t table_at = 0) {
  catalogue_picture p;
  p.pixels_at = pixels_at;
  p.table_at = table_at;
  p.number = number;
  p.width = static_cast<int16_t>(w);
  p.height = static_cast<int16_t>(h);
  p.bits = static_cast<uint8_t>(bits);
  p.colours = bits == 4 ? 16 : 256;
  p.bytes_held = picture_bytes_needed(p);
  return p;
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::console_text.clear();
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    dir_ = std::string(tmp ? tmp : "/tmp") + "/pictures/" + name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ + "/out");
    start_converter_run(&ctx_, (dir_ + "/out").c_str());
    scripted_keys::play(&ctx_, "", "");  // no key typed; a wait finds that input has ended
    catch_console(test_support::capture_console);
    for (int i = 0; i < 1024; ++i) ctx_.palette[i] = static_cast<uint8_t>(255 - i % 251);
  }
  void TearDown() override {
    close_source();
    run_state_reset();
  }

  // A viewer run's settings: every picture waited for, with the bell.
  void as_viewer() {
    ctx_.settings.convert_only = false;
    ctx_.settings.wait_key = true;
    ctx_.settings.beep_on_wait = true;
  }

  // Opens a source file of `before`, `pixels` and `after`, as an archive is
  // opened; the stream in source_.
  FILE* open_source(const bytes& pixels, const bytes& before = bytes(lead_in, 0xEE),
                    const bytes& after = bytes(9, 0xDD)) {
    close_source();
    const std::string path = dir_ + "/source.dat";
    FILE* out = std::fopen(path.c_str(), "wb");
    for (const bytes* part : {&before, &pixels, &after}) {
      if (!part->empty()) std::fwrite(part->data(), 1, part->size(), out);
    }
    std::fclose(out);
    int error = 0;
    source_ = ctx_.io.stream->open(path.c_str(), "rb-", &error);
    return source_;
  }
  void close_source() {
    if (source_) ctx_.io.stream->close(source_);
    source_ = nullptr;
  }

  // A catalogue of archive PIC.DAT over the open source.
  archive_catalogue catalogue_of(const std::vector<catalogue_picture>& pictures) {
    archive_catalogue c;
    std::snprintf(c.path, sizeof c.path, "%s/source.dat", dir_.c_str());
    std::snprintf(c.name, sizeof c.name, "PIC");
    std::snprintf(c.ext, sizeof c.ext, ".DAT");
    c.layout = &layout_single;
    c.reader = ctx_.io.stream;
    c.stream = source_;
    c.pictures = pictures;
    return c;
  }

  // `picture` of the open source, read as the converter reads it.
  picture_image image_of(const catalogue_picture& picture) {
    picture_image image;
    read_picture_image(catalogue_of({picture}), picture, &image);
    return image;
  }

  // Where picture file `name` goes in the output folder.
  std::string out(const std::string& name) const { return dir_ + "/out/" + name; }
  static bytes read_file(const std::string& path) { return test_support::read_file_bytes(path); }

  run_context ctx_;
  std::string dir_;
  FILE* source_ = nullptr;
};

}  // namespace picture_test
