#pragma once
#include <cstdint>

// The emulated machine as a whole: which parts it has, and the reset that
// gives a fresh machine. Its devices each have a file of their own
// (mode_port, status_port, palette_ports, gdc, memory, bios, board); the
// reset chooses which of them answer which port and memory range (io_map.h).
// The hardware primitives (platform/pc98/hw.h) reach them through bus.cc and the
// kit's calls through ml_machine.cc, ml_display.cc and ml_board.cc.

struct pc98_config {
  bool pc98 = false;              // an NEC PC-98: machine_flags 0x20
  bool extended_display = false;  // the PC-9821 extended display: 0x04, the built-in 256-colour mode
  bool starts_in_256 = false;     // the 256-colour mode already on (and shown) when the program starts
  bool board = false;             // the accelerator board is fitted
};

// The configuration in use (a fresh process has no PC-98).
extern pc98_config machine_config;

// Sets the configuration and resets the machine to it.
void pc98_configure(const pc98_config& config);

// A fresh machine of the configuration in use, as DOS leaves it:
//   PC-98       8-colour graphics, hidden; the text screen shown; mode word
//               0x2108 (640 x 400, 24 kHz) kept by a BIOS without functions
//               30h/31h; pitch 40; memory and palettes 0 (the 16-colour and
//               8-colour tables at their standard colours)
//   PC-9821     the same with the extended display
//   -256        the 256-colour mode on and shown at 640 x 480, 31 kHz (mode
//               word 0x310C), the display on its 512 KB area
//   none        no device answers anything
// The trace is emptied. The memories (some 1 MB) are cleared only where a
// PC-98 was set up since they last were: without one nothing reaches them.
void pc98_reset();

// Notes that what the monitor shows may have changed.
void pc98_touch();

// Changes whenever pc98_touch was called.
uint64_t pc98_generation();
