#include <algorithm>
#include <cstring>
#include <vector>

#include "machine_fixture.h"
#include "platform/pc98/hw.h"
#include "platform/ml_board.h"
#include "platform/ml_display.h"
#include "platform/ml_machine.h"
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

// The monitor's pixel (x, y) of the 640 x 480 frame as 0xRRGGBB.
uint32_t shown(int x, int y) {
  static uint8_t rgb[monitor_frame_bytes];
  monitor_frame(rgb);
  const uint8_t* p = rgb + (y * monitor_width + x) * 3;
  return uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
}

void mode_commands(std::initializer_list<uint8_t> commands) {
  for (uint8_t command : commands) hw_port_write(0x6A, command);
}

TEST_F(Machine, FreshMachinesAreAsDosLeavesThem) {
  struct {
    const char* machine;
    uint16_t flags;
    lines mode_word;  // the BIOS word read as the program reads it
    lines status;     // the 256-colour status read
    lines window;     // a byte of E0000h read (E0004h on the 256-colour machine)
    int lines_shown;
    bool khz31;
  } cases[] = {
      {"pc98", 0x20, {"display_mode_bits 0 0 -> 0"}, {"out 9A0 0A", "unhandled", "in 9A0 FF", "unhandled"},
       {"from E0004 1", "unhandled"}, 400, false},
      {"pc9821", 0x24, {"display_mode_bits 0 0 -> 8456"}, {"out 9A0 0A", "in 9A0 00"},
       {"from E0004 1", "unhandled"}, 400, false},
      // In 480 lines the display controller runs at 5 MHz: bit 1.
      {"pc9821-256", 0x24, {"display_mode_bits 0 0 -> 12556"}, {"out 9A0 0A", "in 9A0 03"}, {"from E0004 1"},
       480, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    use_machine(c.machine);
    open_result opened;
    ml_probe_machine(test_io().none, &opened);
    EXPECT_EQ(opened, open_result::opened);
    EXPECT_EQ(machine_flags, c.flags);
    EXPECT_EQ(take_trace(), lines{"probe_machine -> " + std::to_string(c.flags)});
    ml_display_mode_bits(0, 0);
    EXPECT_EQ(take_trace(), c.mode_word);
    hw_port_write(0x9A0, 0x0A);
    hw_port_read(0x9A0);
    EXPECT_EQ(take_trace(), c.status);
    uint8_t byte = 0;
    hw_copy_from_real(&byte, 0xE000, 4, 1);
    EXPECT_EQ(byte, c.window.size() == 1 ? 0 : 0xFF);
    EXPECT_EQ(take_trace(), c.window);
    EXPECT_EQ(monitor_scan_now().lines, c.lines_shown);
    EXPECT_EQ(monitor_scan_now().khz31, c.khz31);
    EXPECT_TRUE(bios.text_shown);
  }
}

TEST_F(Machine, NotAPc98AnswersNothingAndResetKeepsItsPromise) {
  use_machine("pc9821+board");
  ml_board_set_entry(nullptr, 0);  // refused: the board is closed
  hw_port_write(0xA8, 7);
  EXPECT_EQ(board.refused, 1u);

  use_machine("none");
  EXPECT_EQ(board.refused, 0u);
  EXPECT_EQ(palette_ports.index, 0);
  hw_port_write(0x6A, 0x07);
  uint8_t bytes[4];
  hw_copy_from_real(bytes, 0xE000, 0, 4);
  ml_text_layer_off();
  EXPECT_EQ(ml_board_open(2), -1);
  EXPECT_EQ(ml_display_mode_bits(0, 0), 0);
  open_result opened;
  ml_probe_machine(test_io().none, &opened);
  EXPECT_EQ(opened, open_result::converting);  // no screen to open
  EXPECT_EQ(take_trace(), (lines{"out 6A 07", "unhandled", "from E0000 4", "unhandled", "text_layer_off", "unhandled",
                                 "board_open 2 -> -1", "display_mode_bits 0 0 -> 0", "unhandled",
                                 "probe_machine -> 0"}));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), std::vector<uint8_t>(4, 0xFF));
  EXPECT_FALSE(mode_port.protect_open);
  EXPECT_EQ(shown(0, 0), 0u);
}

TEST_F(Machine, AccessesNoDeviceAnswersReadFFAndAreCounted) {
  mode_commands({0x01, 0x07, 0x21, 0x06});
  struct {
    const char* what;
    void (*access)();
    lines trace;
  } cases[] = {
      {"a port no device has", [] { EXPECT_EQ(hw_port_read(0x1234), 0xFF); }, {"in 1234 FF", "unhandled"}},
      {"the display controller's status", [] { hw_port_read(0xA0); }, {"in A0 FF", "unhandled"}},
      {"a display controller command not emulated", [] { hw_port_write(0xA2, 0x70); }, {"out A2 70", "unhandled"}},
      {"a mode command not emulated (EGC)", [] { hw_port_write(0x6A, 0x05); }, {"out 6A 05", "unhandled"}},
      {"another status selection", [] { hw_port_write(0x9A0, 0x00); hw_port_read(0x9A0); },
       {"out 9A0 00", "in 9A0 FF", "unhandled"}},
      {"B8000h in the 256-colour mode",
       [] {
         uint8_t b[2];
         hw_copy_from_real(b, 0xB800, 0, 2);
         EXPECT_EQ(b[1], 0xFF);
       },
       {"from B8000 2", "unhandled"}},
      {"a copy running past the window",
       [] {
         uint8_t b[4] = {};
         hw_copy_from_real(b, 0xB000, 0x7FFE, 4);
         EXPECT_EQ(b[1], 0) << "inside";
         EXPECT_EQ(b[3], 0xFF) << "B8000h: nothing";
       },
       {"from B7FFE 4", "unhandled"}},
  };
  size_t unhandled = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    take_trace();
    c.access();
    EXPECT_EQ(take_trace(), c.trace);
    unhandled += std::count(c.trace.begin(), c.trace.end(), "unhandled");
  }
  EXPECT_EQ(trace_unhandled(), unhandled);
  EXPECT_EQ(trace_first_unhandled().where, 0x1234u);
}

TEST_F(Machine, TheProtectedWindowGuardsThe256ColourMode) {
  struct {
    const char* machine;
    std::vector<uint8_t> commands;
    bool mode_256, display_512k, analog;
    size_t unhandled;
  } cases[] = {
      {"pc9821", {0x01, 0x07, 0x21, 0x69, 0x06}, true, true, true, 0},  // the enter sequence
      {"pc9821", {0x21, 0x69}, false, true, false, 0},                  // closed: 0x21 ignored; 0x69 needs no window
      {"pc9821", {0x07, 0x21, 0x06, 0x20}, true, false, false, 0},      // closed again before the off
      {"pc9821-256", {0x07, 0x68, 0x20, 0x06, 0x01}, false, false, true, 0},  // the leave sequence
      {"pc98", {0x01, 0x07, 0x21, 0x69, 0x06}, false, false, true, 2},  // no extended display
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    use_machine(c.machine);
    for (uint8_t command : c.commands) hw_port_write(0x6A, command);
    EXPECT_EQ(mode_port.mode_256, c.mode_256);
    EXPECT_EQ(mode_port.display_512k, c.display_512k);
    EXPECT_EQ(mode_port.analog, c.analog);
    EXPECT_EQ(trace_unhandled(), c.unhandled);
  }
}

TEST_F(Machine, MemoryWindowsAsTheModeMapsThem) {
  struct {
    const char* what;
    std::vector<uint8_t> commands;
    std::vector<std::pair<uint16_t, uint8_t*>> windows;  // segment, what answers there (null: nothing)
  } cases[] = {
      {"8-colour", {}, {{0xA800, memory.planes[0]}, {0xB000, memory.planes[1]}, {0xB800, memory.planes[2]},
                        {0xE000, nullptr}}},
      {"16-colour", {0x01}, {{0xA800, memory.planes[0]}, {0xB000, memory.planes[1]}, {0xB800, memory.planes[2]},
                             {0xE000, memory.planes[3]}}},
      {"256-colour, banks 3 and 15", {0x01, 0x07, 0x21, 0x06},
       {{0xA800, memory.frame + 3 * 32768}, {0xB000, memory.frame + 15 * 32768}, {0xB800, nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use_machine("pc9821");
    for (uint8_t command : c.commands) hw_port_write(0x6A, command);
    hw_poke16(0xE000, 4, 0x0003);
    hw_poke16(0xE000, 6, 0x00FF);  // 4 bits are used
    for (const auto& [segment, storage] : c.windows) {
      SCOPED_TRACE(segment);
      const uint8_t in[2] = {0x5A, 0xA5};
      hw_copy_to_real(segment, 0x10, in, 2);
      uint8_t out[2] = {};
      hw_copy_from_real(out, segment, 0x10, 2);
      EXPECT_EQ(out[1], storage ? 0xA5 : 0xFF);
      if (storage) {
        EXPECT_EQ(storage[0x11], 0xA5);
      }
    }
  }

  // The 256-colour registers: E0004h and E0006h read back whole, all else 0.
  uint8_t regs[8];
  hw_copy_from_real(regs, 0xE000, 0, 8);
  EXPECT_EQ(std::vector<uint8_t>(regs, regs + 8), (std::vector<uint8_t>{0, 0, 0, 0, 3, 0, 0xFF, 0}));
  hw_copy_to_real(0xE000, 0x10, regs, 2);
  hw_copy_from_real(regs, 0xE000, 0x10, 2);
  EXPECT_EQ(regs[0], 0) << "a write elsewhere is dropped";
}

TEST_F(Machine, PaletteRegistersOfEachMode) {
  use_machine("pc9821");
  // 8-colour: four registers of two entries; entry 5 is in the low nibble of 0xAA.
  hw_port_write(0xAA, 0x12);
  EXPECT_EQ(palette_digital_entry(1), 1);
  EXPECT_EQ(palette_digital_entry(5), 2);
  EXPECT_EQ(hw_port_read(0xA8), 0x37) << "the register of entries 3 and 7";

  // 16-colour: 16 entries of 4 bits, the index's low 4 bits.
  hw_port_write(0x6A, 0x01);
  hw_port_write(0xA8, 0x13);
  hw_port_write(0xAA, 0xF9);
  EXPECT_EQ(palette_ports.green16[3], 9);
  EXPECT_EQ(hw_port_read(0xA8), 0x13);
  EXPECT_EQ(hw_port_read(0xAA), 9);

  // 256-colour: a table of its own, 8 bits each; the 16-colour one keeps its values.
  mode_commands({0x07, 0x21, 0x06});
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
  EXPECT_EQ(palette_ports.green16[3], 9);
  EXPECT_EQ(palette_ports.green[3], 0);
  EXPECT_EQ(trace_unhandled(), 0u);
}

TEST_F(Machine, TheBiosTakesTheModeWordsOfTheMachineAndRefusesOthers) {
  struct {
    uint16_t word;
    bool taken;
    uint16_t read_back;
    int lines_shown;
    bool khz31, mode_256;
  } cases[] = {
      {0x310C, true, 0x310C, 480, true, true},  // 480 lines switch the 256-colour mode on
      {0x210C, true, 0x210C, 400, true, false},
      {0x2108, true, 0x2108, 400, false, false},
      {0x210F, true, 0x210C, 400, true, false},   // AL gives back the scan rate only
      {0x3108, false, 0x2108, 400, false, false},  // 480 lines need 31 kHz
      {0x2208, false, 0x2108, 400, false, false},  // 30 text rows need 480 lines
      {0x0108, false, 0x2108, 400, false, false},  // 200 lines: not emulated
      {0x2118, false, 0x2108, 400, false, false},
      {0x2508, false, 0x2108, 400, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    use_machine("pc9821");
    ml_display_mode_bits(0xFFFF, c.word);
    lines want = {"display_mode_bits 65535 " + std::to_string(c.word)};
    if (!c.taken) want.push_back("unhandled");
    EXPECT_EQ(take_trace(), want);
    EXPECT_EQ(ml_display_mode_bits(0, 0), c.read_back);
    EXPECT_EQ(monitor_scan_now().lines, c.lines_shown);
    EXPECT_EQ(monitor_scan_now().khz31, c.khz31);
    EXPECT_EQ(mode_port.mode_256, c.mode_256);
    EXPECT_EQ(mode_port.display_512k, c.mode_256);
    EXPECT_EQ(bios.text_shown, !c.taken) << "a word taken hides the text layer";
  }

  // The mask keeps the other bits; 400 lines leave the 256-colour mode on.
  use_machine("pc9821-256");
  EXPECT_EQ(ml_display_mode_bits(0xFF00, 0x2100), 0x210C);
  EXPECT_TRUE(mode_port.mode_256);
  EXPECT_FALSE(mode_port.display_512k) << "256 KB pages";
  use_machine("pc98");
  EXPECT_EQ(ml_display_mode_bits(0xFFFF, 0x310C), 0) << "no extended display: 0 and no effect";
  EXPECT_EQ(bios.mode_word, 0x2108);
  EXPECT_FALSE(mode_port.mode_256);
}

TEST_F(Machine, TheDisplayControllerTakesThePitch) {
  hw_port_write(0xA2, 0x47);
  hw_port_write(0xA0, 0x50);
  hw_port_write(0xA0, 0x99);  // one parameter only
  EXPECT_EQ(gdc.pitch, 0x50);
  EXPECT_EQ(take_trace(), (lines{"out A2 47", "out A0 50", "out A0 99", "unhandled"}));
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
  auto at = [](int x, int y) { return board_surface[y * board_width + x]; };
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
  EXPECT_EQ(take_trace(), (lines{"board_set_entry 5", "unhandled", "board_open 1 -> -1", "board_open 2 -> 0",
                                 "board_set_entry 5", "board_fill_rect 2 3 4 5 7", "board_fill_rect 630 470 700 500 9",
                                 "board_put_rect -2 478 1 479 1", "board_put_rect 638 479 641 480 1",
                                 "board_close 1"}));
}

// Frame buffer byte i holds i / 640 % 251 + 1: each line its own colour.
void mark_frame_lines() {
  for (uint32_t i = 0; i < frame_bytes; ++i) memory.frame[i] = static_cast<uint8_t>(i / 640 % 251 + 1);
  for (int c = 0; c < 256; ++c) palette_ports.red[c] = palette_ports.green[c] = palette_ports.blue[c] = uint8_t(c);
}
// The grey of frame buffer line n.
uint32_t grey(int n) { return uint32_t(n % 251 + 1) * 0x010101; }

TEST_F(Machine, MonitorShowsPackedPixelsAsTheModeWordAndTheDisplaySettingSay) {
  use_machine("pc9821-256");
  mark_frame_lines();
  EXPECT_EQ(shown(0, 0), grey(0));
  EXPECT_EQ(shown(639, 479), grey(479));

  hw_port_write(0x6A, 0x68);  // 256 KB pages: 262144 = line 409, column 384
  EXPECT_EQ(shown(383, 409), grey(409));
  EXPECT_EQ(shown(384, 409), grey(0)) << "the buffer's start again";
  EXPECT_EQ(shown(0, 410), grey(0));
  EXPECT_EQ(shown(639, 479), grey(70));

  // 400 lines stand in the middle of the frame.
  ml_display_mode_bits(0xFFFF, 0x210C);
  EXPECT_EQ(shown(5, 39), 0u);
  EXPECT_EQ(shown(5, 40), grey(0));
  EXPECT_EQ(shown(5, 439), grey(399));
  EXPECT_EQ(shown(5, 440), 0u);

  ml_display_mode_bits(0xFFFF, 0x310C);
  bios.graphics_shown = false;
  EXPECT_EQ(shown(5, 40), 0u) << "the graphics layer hidden: nothing";
}

TEST_F(Machine, MonitorShowsThePlanarPageInItsOwnPalette) {
  use_machine("pc9821");
  ml_graphics_layer_on();
  // Pixel (9, 1): bit 6 of byte 81 in planes B and E, colour 9; pixel (8, 1) colour 2.
  memory.planes[0][81] = memory.planes[3][81] = 0x40;
  memory.planes[1][81] = 0x80;
  const uint32_t bright_blue = 0x0000FF, dark_red = 0x770000;
  EXPECT_EQ(shown(9, 41), 0x0000FFu) << "8-colour: plane E is not shown, entry 1 is blue";
  EXPECT_EQ(shown(8, 41), 0xFF0000u);

  hw_port_write(0x6A, 0x01);
  EXPECT_EQ(shown(9, 41), bright_blue);
  EXPECT_EQ(shown(8, 41), dark_red);
  hw_port_write(0xA8, 9);
  hw_port_write(0xAA, 0x3);
  EXPECT_EQ(shown(9, 41), 0x0033FFu) << "components of 4 bits, times 17";
  EXPECT_EQ(shown(9, 40), 0u) << "line 0 at the top of the 400";

  hw_port_write(0xA2, 0x47);
  hw_port_write(0xA0, 20);  // 40 bytes a line: byte 81 is now pixel (9, 2)
  EXPECT_EQ(shown(9, 42), 0x0033FFu);
  EXPECT_EQ(shown(9, 41), 0u);
}

TEST_F(Machine, MonitorShowsTheBoardOnceItsOutputIsOn) {
  use_machine("pc9821-256+board");
  mark_frame_lines();
  uint64_t before = monitor_generation();
  ml_board_open(2);
  const uint8_t colour[3] = {1, 2, 3};
  ml_board_set_entry(colour, 0);
  EXPECT_EQ(shown(0, 0), grey(0)) << "the machine's own picture until then";
  ml_board_output(1);
  EXPECT_NE(monitor_generation(), before);
  EXPECT_EQ(shown(0, 0), 0x010203u);
  EXPECT_EQ(monitor_scan_now().lines, 480);
  ml_board_close(1);
  EXPECT_EQ(shown(0, 0), grey(0));
}

}  // namespace
}  // namespace machine_test
