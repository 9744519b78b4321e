#include "output/screen/draw.h"

#include <cstring>
#include <numeric>

#include "context/run_context.h"
#include "machine_fixture.h"
#include "output/screen/screen.h"
#include "platform/pc98/board.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/palette_ports.h"

namespace machine_test {
namespace {

using lines = std::vector<std::string>;

// A machine in the built-in mode (or on the board) as setup leaves it.
class Draw : public MachineTest {
 protected:
  void enter(const char* machine) {
    use_machine(machine);
    screen_ = screen_state{};
    open_result opened;
    mode_ = screen_setup(&screen_, test_io().none, &opened);
    take_trace();
  }
  // Entered, every pixel 0xEE, and a previous picture of prev_w x prev_h
  // (0: the start size, as for the first picture).
  void after_picture(const char* machine, int prev_w, int prev_h) {
    enter(machine);
    std::memset(memory.frame, 0xEE, sizeof memory.frame);
    std::memset(board_surface, 0xEE, sizeof board_surface);
    if (prev_w) {
      screen_.prev_width = static_cast<int16_t>(prev_w);
      screen_.prev_height = static_cast<int16_t>(prev_h);
    }
  }
  static uint8_t pixel(int x, int y) { return memory.frame[y * 640 + x]; }
  static uint8_t board_pixel(int x, int y) { return board_surface[y * 640 + x]; }
  // Which lines of column `x` hold `value`, as [first, last] runs.
  static std::vector<std::pair<int, int>> runs_of(uint8_t value, int x, bool on_board = false) {
    std::vector<std::pair<int, int>> runs;
    const int height = on_board ? 480 : 512;
    for (int y = 0; y < height; ++y) {
      if ((on_board ? board_pixel(x, y) : pixel(x, y)) != value) continue;
      if (!runs.empty() && runs.back().second == y - 1) runs.back().second = y;
      else runs.push_back({y, y});
    }
    return runs;
  }
  int16_t mode_ = display_not_probed;
  screen_state screen_;
  uint8_t palette_[256 * 4] = {};
};

TEST_F(Draw, RowsGoThroughTheBankedWindow) {
  enter("pc9821");
  uint8_t row[660];
  std::iota(row, row + 660, 0);
  struct {
    const char* what;
    int x, y, width;
    lines trace;
  } cases[] = {
      {"line 51 crosses from bank 0 into bank 1", 0, 51, 640,
       {"poke E0004 0000", "to AFF80 128", "poke E0004 0001", "to A8000 512"}},
      {"pixel (639, 463) is bank 9 at 2047", 639, 463, 1, {"poke E0004 0009", "to A87FF 1"}},
      {"a row at column 639 keeps one pixel", 639, 10, 640, {"poke E0004 0000", "to A9B7F 1"}},
      {"a full row at column 0", 0, 0, 640, {"poke E0004 0000", "to A8000 640"}},
      {"column 640", 640, 10, 8, {}},
      // Left of column 0 the row is cut, as the board cuts it.
      {"a row at column -1 loses its first pixel", -1, 10, 8, {"poke E0004 0000", "to A9900 7"}},
      {"a 660-pixel row at column -10 shows its middle", -10, 20, 660, {"poke E0004 0000", "to AB200 640"}},
      {"a row wholly left of the screen", -8, 30, 8, {}},
      {"line 464", 0, 464, 8, {}},
      {"a negative line", 0, -1, 8, {}},
      {"width 0", 5, 5, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    draw_rows(mode_, c.x, c.y, c.width, 1, row);
    EXPECT_EQ(take_trace(), c.trace);
  }
  EXPECT_EQ(pixel(0, 51), 0);
  EXPECT_EQ(pixel(127, 51), 127);
  EXPECT_EQ(pixel(128, 51), 128) << "the first byte after the bank boundary";
  EXPECT_EQ(pixel(639, 51), static_cast<uint8_t>(639));
  EXPECT_EQ(pixel(639, 10), 0);
  EXPECT_EQ(pixel(0, 10), 1);
  EXPECT_EQ(pixel(6, 10), 7);
  EXPECT_EQ(pixel(7, 10), 0);
  EXPECT_EQ(pixel(0, 20), 10);
  EXPECT_EQ(pixel(639, 20), static_cast<uint8_t>(649));
  EXPECT_EQ(trace_unhandled(), 1u) << "only the copy at E0000h in setup";
}

TEST_F(Draw, RowsCutAtTheRightStillStandTheirWidthApart) {
  enter("pc9821");
  uint8_t rows[2 * 8];
  std::iota(rows, rows + 16, 1);
  draw_rows(mode_, 636, 0, 8, 2, rows);
  EXPECT_EQ(pixel(636, 0), 1);
  EXPECT_EQ(pixel(639, 0), 4);
  EXPECT_EQ(pixel(636, 1), 9);
  EXPECT_EQ(pixel(639, 1), 12);

  enter("pc9821+board");
  draw_rows(mode_, 636, 478, 8, 2, rows);
  EXPECT_EQ(take_trace(), lines{"board_put_rect 636 478 643 479 1"});
  EXPECT_EQ(board_pixel(639, 478), 4);
  EXPECT_EQ(board_pixel(636, 479), 9);
  draw_rows(mode_, -4, 0, 8, 1, rows);
  EXPECT_EQ(board_pixel(0, 0), 5) << "the board shows the part inside its surface";
}

void fill_palette(uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    palette[i * 4] = static_cast<uint8_t>(i);             // blue
    palette[i * 4 + 1] = static_cast<uint8_t>(i ^ 0x55);  // green
    palette[i * 4 + 2] = static_cast<uint8_t>(255 - i);   // red
  }
}

TEST_F(Draw, BothPaletteLoadsSendAll256Entries) {
  enter("pc9821");
  fill_palette(palette_);
  load_palette(mode_, palette_);
  const lines trace = take_trace();
  ASSERT_EQ(trace.size(), 1024u);
  EXPECT_EQ((lines(trace.begin(), trace.begin() + 4)), (lines{"out A8 00", "out AA 55", "out AC FF", "out AE 00"}));
  EXPECT_EQ(trace[1020], "out A8 FF");
  enter("pc9821+board");
  fill_palette(palette_);
  load_palette(mode_, palette_);
  EXPECT_EQ(take_trace().size(), 256u);
  for (int i : {0, 1, 200, 255}) {
    EXPECT_EQ(palette_ports.red[i], 0) << "no built-in port on the board";
    EXPECT_EQ(board.red[i], 255 - i);
    EXPECT_EQ(board.green[i], i ^ 0x55);
    EXPECT_EQ(board.blue[i], i);
  }
  load_palette(display_none, palette_);
  EXPECT_EQ(take_trace(), lines{}) << "a converter run";
}

using runs = std::vector<std::pair<int, int>>;

TEST_F(Draw, ClearPreviousInTheBuiltInMode) {
  struct {
    const char* what;
    int prev_w, prev_h, w, h;  // prev 0: the first picture of the run
    int column;                // where the cleared lines are looked at
    runs cleared;
  } cases[] = {
      {"first, as wide, less tall: bands above and below", 0, 0, 640, 288, 5, {{0, 111}, {368, 463}}},
      {"first, narrower: the whole drawn area", 0, 0, 320, 288, 639, {{0, 463}}},
      {"first, full size", 0, 0, 640, 512, 5, {}},
      {"as large both ways", 320, 288, 320, 288, 200, {}},
      {"larger both ways", 320, 288, 640, 480, 200, {}},
      {"narrower", 320, 288, 256, 288, 160, {{80, 367}}},
      {"only less tall", 320, 288, 320, 200, 160, {{80, 123}, {324, 367}}},
      {"only less tall, outside the previous area", 320, 288, 320, 200, 159, {}},
      {"less tall by an odd count", 320, 288, 320, 285, 479, {{80, 81}, {366, 367}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    after_picture("pc9821", c.prev_w, c.prev_h);
    clear_previous(mode_, &screen_, c.w, c.h);
    EXPECT_EQ(runs_of(0, c.column), c.cleared);
    EXPECT_EQ(screen_.prev_width, c.w);
    EXPECT_EQ(screen_.prev_height, c.h);
  }
}

TEST_F(Draw, ClearPreviousOnTheBoardClearsTheWholeAreaWhenEitherSideShrinks) {
  struct {
    const char* what;
    int prev_w, prev_h, w, h;
    lines trace;
  } cases[] = {
      {"first picture, less tall", 0, 0, 640, 288, {"board_fill_rect 0 0 639 511 0"}},
      {"first picture, full size", 0, 0, 640, 512, {}},
      {"less tall only", 320, 288, 640, 200, {"board_fill_rect 160 80 479 367 0"}},
      {"as large", 320, 288, 320, 288, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    after_picture("pc9821+board", c.prev_w, c.prev_h);
    clear_previous(mode_, &screen_, c.w, c.h);
    EXPECT_EQ(take_trace(), c.trace);
  }
  // The last two: previous 320 x 288 at (160, 80), cleared whole for a shorter picture.
  after_picture("pc9821+board", 320, 288);
  clear_previous(mode_, &screen_, 640, 200);
  EXPECT_EQ(runs_of(0, 160, true), (runs{{80, 367}}));
  EXPECT_EQ(runs_of(0, 479, true), (runs{{80, 367}}));
  EXPECT_EQ(runs_of(0, 480, true), runs{});
}

TEST_F(Draw, WithoutAScreenOnlyTheSizeIsRemembered) {
  use_machine("pc9821");
  uint8_t row[4] = {};
  draw_rows(display_none, 0, 0, 4, 1, row);
  fill_box(display_none, 0, 0, 10, 10, 3);
  clear_previous(display_none, &screen_, 100, 50);
  EXPECT_EQ(take_trace(), lines{});
  EXPECT_EQ(screen_.prev_width, 100);
  EXPECT_EQ(screen_.prev_height, 50);
}

}  // namespace
}  // namespace machine_test
