#pragma once
#include <cstdint>

// The emulated machine as a whole: which parts it has, and the reset that
// gives a fresh machine. Its devices each have a file of their own
// (mode_port, status_port, palette_ports, gdc, memory, bios, board); the
// hardware primitives (platform/hw.h) reach them through bus.cc and the kit's
// display and board calls through ml_display.cc and ml_board.cc.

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

// A fresh machine of the configuration in use: every register, palette entry
// and byte of memory 0 (the 256-colour mode on where the configuration starts
// in it), the trace emptied.
void pc98_reset();

// Notes that what the monitor shows may have changed.
void pc98_touch();

// Changes whenever pc98_touch was called.
uint64_t pc98_generation();
