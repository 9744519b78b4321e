// The frames presenter keeps each frame as the monitor's colour indexes and
// palette (monitor_indexed): through that palette they must give exactly the
// picture monitor_frame paints, on every screen the monitor can show.

#include <libdeflate.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "context/run_context.h"
#include "machine_fixture.h"
#include "output/screen/draw.h"
#include "output/screen/screen.h"
#include "platform/pc98/hw.h"
#include "platform/ml_display.h"
#include "platform/pc98/monitor.h"
#include "platform/present/frames.h"
#include "platform/present/frames_png.h"
#include "stderr_capture.h"
#include "test_support.h"

namespace machine_test {
namespace {

class FramesIndexed : public MachineTest {
 protected:
  // Setup, and the palette loaded after `between`: the mode it found.
  int16_t setup_with_palette(void (*between)(int16_t mode) = nullptr) {
    screen_ = screen_state{};
    open_result opened;
    const int16_t mode = screen_setup(&screen_, test_io().none, &opened);
    if (between) between(mode);
    load_palette(mode, palette_);
    return mode;
  }
  uint8_t palette_[256 * 4] = {};
  screen_state screen_;
};

TEST_F(FramesIndexed, IndexesThroughThePaletteAreTheMonitorsPicture) {
  static uint8_t rgb[monitor_frame_bytes];
  static uint8_t indexes[monitor_width * monitor_height];
  static uint8_t colours[256 * 3];
  uint8_t row[640];
  for (int i = 0; i < 640; ++i) row[i] = static_cast<uint8_t>(i * 7 + 3);
  for (const char* machine : {"pc9821", "pc9821-256", "pc9821+board"}) {
    for (bool restored : {false, true}) {
      SCOPED_TRACE(std::string(machine) + (restored ? ", screen given back" : ", a picture shown"));
      use_machine(machine);
      for (int i = 0; i < 256 * 4; ++i) palette_[i] = static_cast<uint8_t>(i * 13 + 1);
      const int16_t mode = setup_with_palette([](int16_t m) { show_board_screen(m, 1); });
      ASSERT_NE(mode, display_none);
      for (int y = 0; y < 480; y += 3) draw_rows(mode, y % 50, y, 640 - y % 50, 1, row);
      if (restored) screen_restore(mode, screen_);
      monitor_frame(rgb);
      ASSERT_TRUE(monitor_indexed(indexes, colours));
      bool same = true;
      for (int i = 0; i < monitor_width * monitor_height && same; ++i)
        same = std::memcmp(rgb + 3 * i, colours + 3 * indexes[i], 3) == 0;
      EXPECT_TRUE(same);
      if (!restored) {
        EXPECT_NE(std::memcmp(rgb, rgb + 3 * 640 * 240, 3 * 640), 0) << "a picture, not a blank screen";
      }
    }
  }
}

// True when monitor_indexed gives the picture monitor_frame paints (or
// rightly says it cannot, `may_refuse`).
void expect_indexed_is_the_frame(bool may_refuse) {
  static uint8_t rgb[monitor_frame_bytes];
  static uint8_t indexes[monitor_width * monitor_height];
  static uint8_t colours[256 * 3];
  monitor_frame(rgb);
  if (!monitor_indexed(indexes, colours)) {
    EXPECT_TRUE(may_refuse);
    return;
  }
  int differing = 0;
  for (int i = 0; i < monitor_width * monitor_height; ++i)
    differing += std::memcmp(rgb + 3 * i, colours + 3 * indexes[i], 3) != 0;
  EXPECT_EQ(differing, 0);
  EXPECT_NE(std::memcmp(rgb + 3 * 640 * 100, rgb + 3 * 640 * 101, 3 * 640), 0) << "a picture, not a blank screen";
}

// Screens the program never leaves behind, set up on the machine directly:
// 256 colours on 400 lines (black bands), the frame buffer's start shown
// again after 0x68, and planar pages of 16 and of 8 colours.
TEST_F(FramesIndexed, SoOnEveryScreenTheMonitorShows) {
  uint8_t row[640];
  for (int i = 0; i < 640; ++i) row[i] = static_cast<uint8_t>(i * 5 + i / 7);
  for (bool black_entry : {true, false}) {
    SCOPED_TRACE(black_entry ? "400 lines, a black entry" : "400 lines, no black entry");
    use_machine("pc9821");
    for (int i = 0; i < 256 * 4; ++i) palette_[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : i * 13 + 1);
    if (black_entry) palette_[4 * 9] = palette_[4 * 9 + 1] = palette_[4 * 9 + 2] = 0;
    const int16_t mode = setup_with_palette();
    for (int y = 0; y < 464; ++y) draw_rows(mode, y % 64, y, 640 - y % 64, 1, row);
    ml_display_mode_bits(0xFFFF, 0x210C);  // 400 lines; the 256-colour mode stays on
    expect_indexed_is_the_frame(!black_entry);
  }
  {
    SCOPED_TRACE("480 lines wrapping after 0x68");
    use_machine("pc9821");
    for (int i = 0; i < 256 * 4; ++i) palette_[i] = static_cast<uint8_t>(i * 7 + 5);
    const int16_t mode = setup_with_palette();
    for (int y = 0; y < 464; ++y) draw_rows(mode, y % 64, y, 640 - y % 64, 1, row);
    hw_port_write(0x6A, 0x68);
    expect_indexed_is_the_frame(false);
  }
  for (bool analog : {true, false}) {
    SCOPED_TRACE(analog ? "16-colour page" : "8-colour page");
    use_machine("pc9821");
    if (analog) hw_port_write(0x6A, 0x01);
    ml_graphics_layer_on();
    hw_port_write(0xA2, 0x47);
    hw_port_write(0xA0, 0x28);
    for (int c = 0; c < 16; ++c) {
      hw_port_write(0xA8, static_cast<uint8_t>(c));
      hw_port_write(0xAA, static_cast<uint8_t>(c));
      hw_port_write(0xAC, static_cast<uint8_t>(15 - c));
      hw_port_write(0xAE, static_cast<uint8_t>(c * 3 % 16));
    }
    static uint8_t plane[32000];
    const uint16_t segments[] = {0xA800, 0xB000, 0xB800, 0xE000};
    for (int p = 0; p < 4; ++p) {
      for (size_t i = 0; i < sizeof plane; ++i) plane[i] = static_cast<uint8_t>(i * (p + 3) + i / 80);
      hw_copy_to_real(segments[p], 0, plane, sizeof plane);
    }
    expect_indexed_is_the_frame(false);
  }
}

// The frames presenter over the system's host, into a folder of the test's own.
class FramesPresenter : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    dir_ = std::string(tmp ? tmp : "/tmp") + "/frames/" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  std::unique_ptr<presenter> start(std::string* why = nullptr) {
    std::string reason;
    auto made = frames_presenter_start(test_io().system, test_io().out, dir_.c_str(), why ? why : &reason);
    EXPECT_EQ(made != nullptr, why == nullptr) << reason;
    return made;
  }
  std::set<std::string> names() const {
    std::set<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) all.insert(entry.path().filename().string());
    return all;
  }
  std::string dir_;
  screen_state screen_;
};

// The rows a PNG file of the presenter holds, each with its filter byte.
std::vector<uint8_t> png_rows(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> rows(png_indexed_rows_bytes);
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 | size_t{file[at + 2]} << 8 | file[at + 3];
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
      libdeflate_decompressor* d = libdeflate_alloc_decompressor();
      size_t got = 0;
      const bool whole = libdeflate_zlib_decompress(d, &file[at + 8], length, rows.data(), rows.size(), &got) ==
                         LIBDEFLATE_SUCCESS;
      libdeflate_free_decompressor(d);
      if (!whole || got != rows.size()) return {};
      return rows;
    }
    at += 12 + length;
  }
  return {};
}

// More frames than the ring holds, each whole under its number, its line in
// the list in order, and nothing else left in the folder.
TEST_F(FramesPresenter, FramesAppearInOrderWholeEachWithItsLine) {
  open_result opened;
  screen_setup(&screen_, test_io().none, &opened);
  auto frames = start();
  ASSERT_EQ(frames->open(), open_result::opened);
  constexpr int count = 70;
  std::string listed;
  for (int i = 1; i <= count; ++i) {
    picture_caption at;
    std::snprintf(at.archive, sizeof at.archive, "BG.DAT");
    std::snprintf(at.picture, sizeof at.picture, "BG%02d.bmp", i);
    at.saving = i % 3 == 0;
    ASSERT_TRUE(frames->show(at).ok());
    char line[64];
    std::snprintf(line, sizeof line, "%06d.png\tBG.DAT\tBG%02d.bmp\t%s\n", i, i, at.saving ? "saved" : "shown");
    listed += line;
  }
  EXPECT_TRUE(frames->settle().ok());
  frames->close();
  std::set<std::string> expected = {"frames.tsv"};
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", i);
    expected.insert(name);
  }
  EXPECT_EQ(names(), expected) << "no temporary file stays";
  const auto tsv = test_support::read_file_bytes(dir_ + "/frames.tsv");
  EXPECT_EQ(std::string(tsv.begin(), tsv.end()), listed);
  for (int i : {1, 33, count}) {
    char name[16];
    std::snprintf(name, sizeof name, "/%06d.png", i);
    const std::vector<uint8_t> rows = png_rows(test_support::read_file_bytes(dir_ + name));
    ASSERT_EQ(rows.size(), png_indexed_rows_bytes) << name << ": an indexed picture, whole";
    int filtered = 0;
    for (int y = 0; y < monitor_height; ++y) filtered += rows[y * png_indexed_row] != 0;
    EXPECT_EQ(filtered, 0) << name << ": every row unfiltered";
  }
}

TEST_F(FramesPresenter, ASecondRunIntoTheFolderHeldIsRefused) {
  auto first = start();
  ASSERT_EQ(first->open(), open_result::opened);
  auto second = start();
  stderr_capture said;
  EXPECT_EQ(second->open(), open_result::refused);
  EXPECT_EQ(said.text(), "datvista: DATVISTA_SCREEN=frames:" + dir_ + ": frames folder " + dir_ +
                             " is in use by another run\n");
  first->close();
  EXPECT_EQ(second->open(), open_result::opened) << "free once the first let go";
}

TEST_F(FramesPresenter, AFolderThatIsNoneIsRefusedAtTheStart) {
  const std::string file = dir_ + "/file";
  std::fclose(std::fopen(file.c_str(), "w"));
  const struct {
    std::string dir;
    std::string why;
  } cases[] = {{dir_ + "/missing", "frames folder " + dir_ + "/missing: No such file or directory"},
               {file, "frames folder " + file + ": not a folder"}};
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(frames_presenter_start(test_io().system, test_io().out, c.dir.c_str(), &why), nullptr) << c.dir;
    EXPECT_EQ(why, c.why);
  }
  EXPECT_EQ(names(), std::set<std::string>{"file"}) << "the probe of a folder leaves nothing";
}

}  // namespace
}  // namespace machine_test
