#include "output/screen/screen.h"

#include <csetjmp>
#include <cstring>

#include "globals/quit.h"
#include "globals/settings.h"
#include "globals/texts.h"
#include "machine_fixture.h"
#include "platform/console.h"
#include "platform/host_exit.h"
#include "platform/pc98/bios.h"
#include "platform/pc98/board.h"
#include "platform/pc98/gdc.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mode_port.h"
#include "platform/pc98/palette_ports.h"

namespace machine_test {
namespace {

using lines = std::vector<std::string>;
using Screen = MachineTest;

// What setup does on every PC-98 before it looks at the board.
const lines probe_and_copy = {"probe_machine 0", "from E0000 2560"};

lines joined(lines a, const lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Screen, SetupFindsTheBoardFirstThenTheBuiltInModeElseNothing) {
  struct {
    const char* machine;
    int16_t mode;
    lines trace;
  } cases[] = {
      {"none", display_none, {"probe_machine 0"}},
      {"pc98", display_none, joined(probe_and_copy, {"board_open 2 unhandled"})},
      {"pc98+board", display_board, joined(probe_and_copy, {"board_open 2"})},
      // The board wins: no port of the built-in mode is touched.
      {"pc9821+board", display_board, joined(probe_and_copy, {"board_open 2"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    use_machine(c.machine);
    EXPECT_EQ(screen_setup(), c.mode);
    EXPECT_EQ(take_trace(), c.trace);
  }
}

TEST_F(Screen, BuiltInModeFromThe16ColourScreenAndBack) {
  use_machine("pc9821");
  bios.mode_word = 0x2108;
  std::memset(memory.planes, 0x5A, sizeof memory.planes);
  display_mode = screen_setup();
  EXPECT_EQ(display_mode, display_builtin);
  EXPECT_EQ(take_trace(), joined(probe_and_copy, {"board_open 2 unhandled", "30line_hold 0", "out 9A0 0A",
                                                  "in 9A0 00", "display_mode_bits 0000 0000", "text_layer_off 0",
                                                  "display_mode_bits FFFF 310C", "out 6A 01", "out 6A 07",
                                                  "out 6A 21", "out 6A 69", "out 6A 06", "graphics_layer_on 0"}));
  EXPECT_EQ(was_256_mode, 0);
  EXPECT_EQ(saved_mode_word, 0x210C) << "the BIOS's high byte, 0x0C below it";
  EXPECT_TRUE(mode_port.mode_256);
  EXPECT_FALSE(bios.text_shown);
  EXPECT_TRUE(bios.line30_held);

  screen_restore();
  EXPECT_EQ(take_trace(), (lines{"display_mode_bits FFFF 210C", "out 6A 07", "out 6A 68", "out 6A 20", "out 6A 06",
                                 "out 6A 01", "graphics_wipe 0", "out A2 47", "out A0 28", "30line_resume 0",
                                 "text_layer_on 0"}));
  EXPECT_FALSE(mode_port.mode_256);
  EXPECT_EQ(bios.mode_word, 0x210C);
  EXPECT_EQ(memory.planes[3][31999], 0) << "the planar page wiped";
  EXPECT_EQ(gdc.pitch, 40);
  EXPECT_TRUE(bios.text_shown);
  EXPECT_FALSE(bios.line30_held);
  EXPECT_EQ(trace_unhandled(), 1u) << "only the board probe";
}

TEST_F(Screen, AlreadyOn256ColourModeStaysOnAtHalfBrightness) {
  use_machine("pc9821-256");
  display_mode = screen_setup();
  EXPECT_EQ(was_256_mode, 1);
  const uint8_t before[][3] = {{255, 1, 100}, {0, 254, 3}};
  for (int i : {0, 255}) {
    palette_ports.green[i] = before[i ? 1 : 0][0];
    palette_ports.red[i] = before[i ? 1 : 0][1];
    palette_ports.blue[i] = before[i ? 1 : 0][2];
  }
  take_trace();
  screen_restore();
  const lines trace = take_trace();
  ASSERT_EQ(trace.size(), 1 + 256 * 7 + 2u);
  EXPECT_EQ(trace[0], "display_mode_bits FFFF 000C");
  EXPECT_EQ((lines(trace.begin() + 1, trace.begin() + 8)),
            (lines{"out A8 00", "in AA FF", "in AC 01", "in AE 64", "out AA 7F", "out AC 00", "out AE 32"}));
  EXPECT_EQ(trace[1 + 255 * 7], "out A8 FF");
  EXPECT_EQ((lines(trace.end() - 2, trace.end())), (lines{"30line_resume 0", "text_layer_on 0"}));
  EXPECT_EQ(palette_ports.green[255], 0);
  EXPECT_EQ(palette_ports.red[255], 127);
  EXPECT_EQ(palette_ports.blue[255], 1);
  EXPECT_TRUE(mode_port.mode_256) << "the mode stays as it was found";
}

TEST_F(Screen, BoardModeGivesBackTheMachinesScreenAndMemory) {
  use_machine("pc9821+board");
  for (uint32_t i = 0; i < e000_bytes; ++i) memory.e000[i] = static_cast<uint8_t>(i * 7);
  display_mode = screen_setup();
  show_board_screen(1);
  EXPECT_TRUE(board.output);
  std::memset(memory.e000, 0, e000_bytes);  // what the board's driver may leave there
  take_trace();
  screen_restore();
  EXPECT_EQ(take_trace(), (lines{"board_close 1", "to E0000 2560"}));
  EXPECT_EQ(memory.e000[2559], static_cast<uint8_t>(2559 * 7));
  EXPECT_FALSE(board.open);

  use_machine("pc9821");
  display_mode = screen_setup();
  take_trace();
  show_board_screen(1);
  EXPECT_EQ(take_trace(), lines{}) << "only in board mode";
}

TEST_F(Screen, NothingToRestoreBeforeSetupOrInAConverterRun) {
  for (int16_t mode : {display_not_probed, display_none}) {
    display_mode = mode;
    screen_restore();
  }
  EXPECT_EQ(take_trace(), lines{});
}

std::jmp_buf run_ended;
void back_to_test(int) { std::longjmp(run_ended, 1); }
void discard(const char*, size_t) {}

// However the run ends, the screen is given back the same way.
TEST_F(Screen, EveryWayOutRestoresAlike) {
  const char* messages[] = {nullptr, text_aborted, text_cannot_write, text_cannot_create};
  lines first;
  for (const char* message : messages) {
    SCOPED_TRACE(message ? message : "normal end");
    use_machine("pc9821");
    console_set_sink(discard);
    host_exit_hook = back_to_test;
    display_mode = screen_setup();
    take_trace();
    if (setjmp(run_ended) == 0) quit_with_message(message, message ? exit_error : exit_normal);
    host_exit_hook = nullptr;
    const lines restore = take_trace();
    EXPECT_EQ(restore.size(), 11u);
    if (first.empty()) first = restore;
    EXPECT_EQ(restore, first);
  }
}

}  // namespace
}  // namespace machine_test
