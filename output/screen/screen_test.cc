#include "output/screen/screen.h"

#include <algorithm>
#include <cstring>

#include "context/run_context.h"
#include "machine_fixture.h"
#include "output/screen/draw.h"
#include "output/screen/hardware.h"
#include "platform/pc98/hw.h"
#include "platform/ml_display.h"
#include "platform/pc98/bios.h"
#include "platform/pc98/board.h"
#include "platform/pc98/gdc.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mode_port.h"
#include "platform/pc98/monitor.h"
#include "platform/pc98/palette_ports.h"

namespace machine_test {
namespace {

using lines = std::vector<std::string>;

// The screen's state from setup to restore, and the mode setup found.
class Screen : public MachineTest {
 protected:
  int16_t setup() {
    screen_ = screen_state{};
    open_result opened;
    mode_ = screen_setup(&screen_, test_io().none, &opened);
    return mode_;
  }
  void restore() { screen_restore(mode_, screen_); }
  int16_t mode_ = display_not_probed;
  screen_state screen_;
};

lines joined(lines a, const lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What setup does on every PC-98 before it looks at the board: a fresh
// machine is in its 8-colour mode, where nothing answers at E0000h.
lines probe_and_copy(int flags) {
  return {"probe_machine -> " + std::to_string(flags), "from E0000 2560", "unhandled"};
}

const lines builtin_setup = {"board_open 2 -> -1", "30line_hold", "out 9A0 0A", "in 9A0 00",
                             "display_mode_bits 0 0 -> 8456", "text_layer_off", "display_mode_bits 65535 12556",
                             "out 6A 01", "out 6A 07", "out 6A 21", "out 6A 69", "out 6A 06",
                             "graphics_layer_on"};

TEST_F(Screen, SetupFindsTheBoardFirstThenTheBuiltInModeElseNothing) {
  struct {
    const char* machine;
    int16_t mode;
    lines trace;
  } cases[] = {
      {"none", display_none, {"probe_machine -> 0"}},
      {"pc98", display_none, joined(probe_and_copy(32), {"board_open 2 -> -1"})},
      {"pc98+board", display_board, joined(probe_and_copy(32), {"board_open 2 -> 0"})},
      // The board wins: no port of the built-in mode is touched.
      {"pc9821+board", display_board, joined(probe_and_copy(36), {"board_open 2 -> 0"})},
      {"pc9821", display_builtin, joined(probe_and_copy(36), builtin_setup)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    use_machine(c.machine);
    EXPECT_EQ(setup(), c.mode);
    EXPECT_EQ(take_trace(), c.trace);
  }
}

TEST_F(Screen, BuiltInModeFromTheMachinesOwnScreenAndBack) {
  use_machine("pc9821");
  setup();
  take_trace();
  EXPECT_EQ(screen_.was_256_mode, 0);
  EXPECT_EQ(screen_.saved_mode_word, 0x210C) << "the BIOS's high byte, 0x0C below it";
  EXPECT_TRUE(bios.line30_held);

  restore();
  EXPECT_EQ(take_trace(), (lines{"display_mode_bits 65535 8460", "out 6A 07", "out 6A 68", "out 6A 20", "out 6A 06",
                                 "out 6A 01", "graphics_wipe", "out A2 47", "out A0 28", "30line_resume",
                                 "text_layer_on"}));
  EXPECT_FALSE(mode_port.mode_256);
  EXPECT_TRUE(mode_port.analog);
  EXPECT_EQ(bios.mode_word, 0x210C);
  EXPECT_EQ(gdc.pitch, screen_hw::planar_pitch_words);
  EXPECT_EQ(pc98::gdc_command_port, screen_hw::gdc_command_port) << "two tables, one machine";
  EXPECT_TRUE(bios.text_shown);
  EXPECT_FALSE(bios.line30_held);
  EXPECT_EQ(trace_unhandled(), 1u) << "only the copy at E0000h";
}

TEST_F(Screen, AlreadyOn256ColourModeStaysOnAtHalfBrightness) {
  use_machine("pc9821-256");
  setup();
  EXPECT_EQ(screen_.was_256_mode, 1);
  const uint8_t before[][3] = {{255, 1, 100}, {0, 254, 3}};
  for (int i : {0, 255}) {
    palette_ports.green[i] = before[i ? 1 : 0][0];
    palette_ports.red[i] = before[i ? 1 : 0][1];
    palette_ports.blue[i] = before[i ? 1 : 0][2];
  }
  take_trace();
  restore();
  const lines trace = take_trace();
  ASSERT_EQ(trace.size(), 1 + 256 * 7 + 2u);
  EXPECT_EQ(trace[0], "display_mode_bits 65535 12556");
  EXPECT_EQ((lines(trace.begin() + 1, trace.begin() + 8)),
            (lines{"out A8 00", "in AA FF", "in AC 01", "in AE 64", "out AA 7F", "out AC 00", "out AE 32"}));
  EXPECT_EQ(trace[1 + 255 * 7], "out A8 FF");
  EXPECT_EQ((lines(trace.end() - 2, trace.end())), (lines{"30line_resume", "text_layer_on"}));
  EXPECT_EQ(palette_ports.green[255], 0);
  EXPECT_EQ(palette_ports.red[255], 127);
  EXPECT_EQ(palette_ports.blue[255], 1);
  EXPECT_TRUE(mode_port.mode_256) << "the mode stays as it was found";
  EXPECT_EQ(trace_unhandled(), 0u);
}

// The monitor's pixel (x, y) as 0xRRGGBB.
uint32_t shown(int x, int y) {
  static uint8_t rgb[monitor_frame_bytes];
  monitor_frame(rgb);
  const uint8_t* p = rgb + (y * monitor_width + x) * 3;
  return uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
}

// A picture as the program draws one: colour 5 (200, 100, 50), the others
// black, a 640-pixel row of colour 5 on lines 0 and 463.
constexpr uint32_t picture_colour = 0xC86432;
void draw_picture(int16_t mode) {
  uint8_t palette[256 * 4] = {};
  palette[5 * 4] = 50;
  palette[5 * 4 + 1] = 100;
  palette[5 * 4 + 2] = 200;
  load_palette(mode, palette);
  uint8_t row[640];
  std::memset(row, 5, sizeof row);
  draw_rows(mode, 0, 0, 640, 1, row);
  draw_rows(mode, 0, 463, 640, 1, row);
}

TEST_F(Screen, TheMonitorAfterSetupAndAfterEachWayBack) {
  // From the machine's own screen: its graphics shown, the planar page full
  // of colour 15, entry 0 of the 16-colour palette red.
  use_machine("pc9821");
  ml_graphics_layer_on();
  std::memset(memory.planes, 0xFF, sizeof memory.planes);
  palette_ports.red16[0] = 15;
  setup();
  draw_picture(mode_);
  EXPECT_EQ(shown(0, 0), picture_colour);
  EXPECT_EQ(shown(639, 463), picture_colour);
  EXPECT_EQ(shown(0, 479), 0u);
  EXPECT_EQ(monitor_scan_now().lines, 480);
  EXPECT_TRUE(monitor_scan_now().khz31);
  restore();
  // The wiped planar page in the 16-colour palette, 400 lines in the middle;
  // the restore's word leaves the machine at 31 kHz.
  EXPECT_EQ(shown(0, 39), 0u);
  EXPECT_EQ(shown(0, 40), 0xFF0000u);
  EXPECT_EQ(shown(639, 439), 0xFF0000u);
  EXPECT_EQ(shown(0, 440), 0u);
  EXPECT_EQ(monitor_scan_now().lines, 400);
  EXPECT_TRUE(monitor_scan_now().khz31);

  // Already in 256 colours: the last picture stays, at half brightness.
  use_machine("pc9821-256");
  setup();
  draw_picture(mode_);
  restore();
  EXPECT_EQ(shown(0, 0), 0x643219u);
  EXPECT_EQ(shown(639, 463), 0x643219u);
  EXPECT_EQ(monitor_scan_now().lines, 480);

  // The board: the machine's own picture (here 256 colours) until the first
  // picture, the board's then, the machine's again after the restore, and
  // the bank register as it was.
  use_machine("pc9821-256+board");
  std::memset(memory.frame, 9, sizeof memory.frame);
  palette_ports.red[9] = 0x11;
  hw_poke16(0xE000, 4, 7);
  EXPECT_EQ(setup(), display_board);
  EXPECT_EQ(shown(0, 0), 0x110000u);
  show_board_screen(mode_, 1);
  draw_picture(mode_);
  EXPECT_EQ(shown(0, 463), picture_colour);
  EXPECT_EQ(shown(0, 479), 0u);
  hw_poke16(0xE000, 4, 0);  // what the board's driver may leave there
  take_trace();
  restore();
  EXPECT_EQ(take_trace(), (lines{"board_close 1", "to E0000 2560"}));
  EXPECT_EQ(shown(0, 0), 0x110000u);
  EXPECT_EQ(memory.bank_a8000, 7);
  EXPECT_FALSE(board.open);
}

// The built-in mode's setup step by step, as the machine sees it.
enum setup_step { text_off, word_310c, cmd_01, cmd_07, cmd_21, cmd_69, cmd_06, graphics_on, cmd_68 };

const std::vector<setup_step> whole_setup = {text_off, word_310c, cmd_01, cmd_07,
                                             cmd_21,   cmd_69,    cmd_06, graphics_on};

std::vector<setup_step> setup_without(std::initializer_list<setup_step> left_out) {
  std::vector<setup_step> steps;
  for (setup_step s : whole_setup)
    if (std::find(left_out.begin(), left_out.end(), s) == left_out.end()) steps.push_back(s);
  return steps;
}

// The monitor's frame after `steps` on a fresh PC-9821 and the picture drawn.
std::vector<uint8_t> frame_after(const std::vector<setup_step>& steps) {
  static const uint8_t commands[] = {0, 0, 0x01, 0x07, 0x21, 0x69, 0x06, 0, 0x68};
  run_state_reset();
  pc98_configure(machine_of("pc9821"));
  for (setup_step s : steps) {
    switch (s) {
      case text_off: ml_text_layer_off(); break;
      case word_310c: ml_display_mode_bits(0xFFFF, 0x310C); break;
      case graphics_on: ml_graphics_layer_on(); break;
      default: hw_port_write(0x6A, commands[s]); break;
    }
  }
  draw_picture(display_builtin);
  std::vector<uint8_t> rgb(monitor_frame_bytes);
  monitor_frame(rgb.data());
  return rgb;
}

TEST_F(Screen, ASetupMissingAStepShowsAWrongPicture) {
  std::vector<setup_step> then_68 = whole_setup;
  then_68.push_back(cmd_68);
  struct {
    const char* what;
    std::vector<setup_step> steps;
    bool shows_right;
  } cases[] = {
      {"without the 0x310C word: 400 lines at 24 kHz", setup_without({word_310c}), false},
      {"without the word and 0x21: the planar page", setup_without({word_310c, cmd_21}), false},
      {"without the graphics layer", setup_without({graphics_on}), false},
      {"0x68 after it: 256 KB pages, line 410 shows the buffer's start", then_68, false},
      // The BIOS's 480-line switch turns the 256-colour mode and the 512 KB
      // display on itself, as on the machine: leaving these out does not show.
      {"without 0x21", setup_without({cmd_21}), true},
      {"without 0x69", setup_without({cmd_69}), true},
  };
  const std::vector<uint8_t> right = frame_after(whole_setup);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frame_after(c.steps) == right, c.shows_right);
  }
}

TEST_F(Screen, NothingToRestoreBeforeSetupOrInAConverterRun) {
  for (int16_t mode : {display_not_probed, display_none}) {
    screen_restore(mode, screen_);
    show_board_screen(mode, 1);
  }
  EXPECT_EQ(take_trace(), lines{});
}

}  // namespace
}  // namespace machine_test
