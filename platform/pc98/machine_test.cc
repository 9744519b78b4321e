#include <cstring>
#include <vector>

#include "machine_fixture.h"
#include "platform/hw.h"
#include "platform/ml_board.h"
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

using Machine = MachineTest;
using lines = std::vector<std::string>;

bool all_zero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i]) return false;
  return true;
}

TEST_F(Machine, FreshMachineHoldsZerosAndUnknownPortsReadFF) {
  hw_port_write(0xA8, 7);
  hw_port_write(0xAA, 9);
  hw_poke16(0xE000, 0x100, 0xBEEF);
  pc98_reset();
  trace_keep(true);
  EXPECT_TRUE(all_zero(memory.e000, sizeof memory.e000));
  EXPECT_TRUE(all_zero(memory.frame, sizeof memory.frame));
  EXPECT_TRUE(all_zero(palette_ports.green, 256));
  EXPECT_FALSE(mode_port.mode_256);
  EXPECT_EQ(trace_size(), 0u);

  EXPECT_EQ(hw_port_read(0x1234), 0xFF);
  EXPECT_EQ(hw_port_read(0xA8), 0xFF) << "the index port is write only";
  hw_port_write(0x1235, 1);
  uint8_t byte = 0;
  hw_copy_from_real(&byte, 0xC000, 0, 1);
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(take_trace(),
            (lines{"in 1234 FF unhandled", "in A8 FF unhandled", "out 1235 01 unhandled", "from C0000 1 unhandled"}));
  EXPECT_EQ(trace_unhandled(), 4u);
  EXPECT_EQ(trace_first_unhandled().where, 0x1234u);
}

TEST_F(Machine, NotAPc98AnswersNothing) {
  use_machine("none");
  hw_port_write(0x6A, 0x07);
  uint8_t bytes[4];
  hw_copy_from_real(bytes, 0xE000, 0, 4);
  EXPECT_EQ(ml_board_open(2), -1);
  EXPECT_EQ(ml_display_mode_bits(0, 0), 0);
  EXPECT_EQ(take_trace(), (lines{"out 6A 07 unhandled", "from E0000 4 unhandled", "board_open 2 unhandled",
                                 "display_mode_bits 0000 0000 unhandled"}));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), std::vector<uint8_t>(4, 0xFF));
}

TEST_F(Machine, TheProtectedWindowGuardsThe256ColourSettings) {
  struct {
    const char* machine;
    std::vector<uint8_t> commands;
    bool mode_256, companion, analog;
  } cases[] = {
      {"pc9821", {0x01, 0x07, 0x21, 0x69, 0x06}, true, true, true},    // the enter sequence
      {"pc9821", {0x21, 0x69}, false, false, false},                   // window closed
      {"pc9821", {0x07, 0x21, 0x06, 0x20}, true, false, false},        // closed again before the off
      {"pc9821-256", {0x07, 0x68, 0x20, 0x06, 0x01}, false, false, true},  // the leave sequence
      {"pc98", {0x01, 0x07, 0x21, 0x69, 0x06}, false, false, true},    // no extended display
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    use_machine(c.machine);
    for (uint8_t command : c.commands) hw_port_write(0x6A, command);
    EXPECT_EQ(mode_port.mode_256, c.mode_256);
    EXPECT_EQ(mode_port.companion, c.companion);
    EXPECT_EQ(mode_port.analog, c.analog);
    hw_port_write(0x9A0, 0x0A);
    uint8_t status = hw_port_read(0x9A0);
    if (c.machine == std::string("pc98")) {
      EXPECT_EQ(status, 0xFF) << "the status port belongs to the extended display";
    } else {
      EXPECT_EQ(status, c.mode_256 ? 1 : 0);
    }
  }
}

TEST_F(Machine, PaletteRegistersGdcPitchAndBiosWord) {
  hw_port_write(0xA8, 200);
  hw_port_write(0xAA, 0x11);
  hw_port_write(0xAC, 0x22);
  hw_port_write(0xAE, 0x33);
  hw_port_write(0xA8, 3);
  hw_port_write(0xAC, 0x44);
  hw_port_write(0xA8, 200);
  EXPECT_EQ(hw_port_read(0xAA), 0x11);
  EXPECT_EQ(hw_port_read(0xAC), 0x22);
  EXPECT_EQ(hw_port_read(0xAE), 0x33);
  EXPECT_EQ(palette_ports.red[3], 0x44);

  hw_port_write(0xA2, 0x47);
  hw_port_write(0xA0, 0x28);
  hw_port_write(0xA2, 0x70);  // another command: its parameters leave the pitch alone
  hw_port_write(0xA0, 0x99);
  EXPECT_EQ(gdc.pitch, 0x28);

  bios.mode_word = 0x2108;
  EXPECT_EQ(ml_display_mode_bits(0, 0), 0x2108);
  EXPECT_EQ(ml_display_mode_bits(0xFFFF, 0x310C), 0x310C);
  EXPECT_EQ(ml_display_mode_bits(0x00F0, 0x0055), 0x315C);
  use_machine("pc98");
  bios.mode_word = 0x2108;
  EXPECT_EQ(ml_display_mode_bits(0xFFFF, 0x310C), 0) << "no extended display: 0 and no effect";
  EXPECT_EQ(bios.mode_word, 0x2108);
}

TEST_F(Machine, TheWindowShowsTheBankTheRegisterChooses) {
  const uint8_t row[4] = {1, 2, 3, 4};
  hw_copy_to_real(0xA800, 0x10, row, 4);
  EXPECT_EQ(take_trace(), lines{"to A8010 4 unhandled"}) << "no window while the 256-colour mode is off";

  for (uint8_t command : {0x07, 0x21, 0x06}) hw_port_write(0x6A, command);
  hw_poke16(0xE000, 4, 9);
  hw_copy_to_real(0xA800, 0x10, row, 4);
  EXPECT_EQ(std::memcmp(memory.frame + 9 * 32768 + 0x10, row, 4), 0);
  EXPECT_EQ(memory.e000[4], 9);
  uint8_t back[4];
  hw_copy_from_real(back, 0xA800, 0x7FFE, 4);
  EXPECT_EQ(back[2], 0xFF) << "past the end of the window";
  // The frame buffer's 640 x 512 bytes end with bank 9.
  hw_poke16(0xE000, 4, 10);
  hw_copy_to_real(0xA800, 0, row, 1);
  EXPECT_EQ(take_trace(), (lines{"out 6A 07", "out 6A 21", "out 6A 06", "poke E0004 0009", "to A8010 4",
                                 "from AFFFE 4 unhandled", "poke E0004 000A", "to A8000 1 unhandled"}));
}

TEST_F(Machine, BoardFillsAndPutsInsideItsSurface) {
  use_machine("pc9821+board");
  const uint8_t rgb[3] = {10, 20, 30};
  ml_board_set_entry(rgb, 5);
  EXPECT_EQ(board.refused, 1u) << "closed";
  EXPECT_EQ(ml_board_open(1), -1);
  EXPECT_EQ(ml_board_open(2), 0);
  ml_board_set_entry(rgb, 5);
  EXPECT_EQ(board.red[5], 10);
  EXPECT_EQ(board.blue[5], 30);

  ml_board_fill_rect(2, 3, 4, 5, 7);
  auto at = [](int x, int y) { return board.surface[y * board_width + x]; };
  EXPECT_EQ(at(2, 3), 7);
  EXPECT_EQ(at(4, 5), 7) << "corners included";
  EXPECT_EQ(at(5, 5), 0);
  EXPECT_EQ(at(4, 6), 0);
  ml_board_fill_rect(630, 470, 700, 500, 9);
  EXPECT_EQ(at(639, 479), 9);

  // A 4 x 2 rectangle hanging over the left and bottom edges.
  const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ml_board_put_rect(-2, 478, 1, 479, 1, pixels);
  EXPECT_EQ(at(0, 478), 3);
  EXPECT_EQ(at(1, 478), 4);
  EXPECT_EQ(at(0, 479), 7);
  ml_board_put_rect(638, 479, 641, 480, 1, pixels);
  EXPECT_EQ(at(638, 479), 1);
  EXPECT_EQ(at(639, 479), 2);
  ml_board_close(1);
  EXPECT_FALSE(board.open);
}

TEST_F(Machine, MonitorShowsBoardThenBuiltInModeThenBlack) {
  use_machine("pc9821+board");
  static uint8_t rgb[monitor_frame_bytes];
  memory.frame[0] = 1;
  palette_ports.red[1] = 0x40;
  palette_ports.green[1] = 0x50;
  palette_ports.blue[1] = 0x60;
  monitor_frame(rgb);
  EXPECT_TRUE(all_zero(rgb, sizeof rgb)) << "the machine's own screen";

  for (uint8_t command : {0x07, 0x21, 0x06}) hw_port_write(0x6A, command);
  ml_graphics_layer_on();
  uint64_t before = monitor_generation();
  monitor_frame(rgb);
  EXPECT_EQ((std::vector<uint8_t>(rgb, rgb + 3)), (std::vector<uint8_t>{0x40, 0x50, 0x60}));

  ml_board_open(2);
  const uint8_t colour[3] = {1, 2, 3};
  ml_board_set_entry(colour, 0);
  monitor_frame(rgb);
  EXPECT_EQ(rgb[0], 0x40) << "the board shows only once its output is on";
  ml_board_output(1);
  EXPECT_NE(monitor_generation(), before);
  monitor_frame(rgb);
  EXPECT_EQ((std::vector<uint8_t>(rgb, rgb + 3)), (std::vector<uint8_t>{1, 2, 3}));
  ml_board_close(1);
  monitor_frame(rgb);
  EXPECT_EQ(rgb[0], 0x40);
}

}  // namespace
}  // namespace machine_test
