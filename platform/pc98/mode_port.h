#pragma once
#include <cstdint>

// Display mode port 0x6A, write only. Each byte is a command: bits 7-1 choose
// a setting, bit 0 is its new value.
//   0x00 / 0x01  8-colour (digital) / 16-colour (analog) graphics
//   0x06 / 0x07  protected settings closed / open: the two below take effect
//                only while open
//   0x20 / 0x21  256-colour packed-pixel mode off / on (extended display only)
//   0x68 / 0x69  the companion setting that the 256-colour screen is entered
//                and left with (extended display only)
// Other commands are taken and have no effect here.

struct mode_port_state {
  bool analog = false;
  bool protect_open = false;
  bool mode_256 = false;
  bool companion = false;
  uint32_t refused = 0;  // protected commands that did not take effect
  uint32_t unknown = 0;  // commands this machine does not know
};

extern mode_port_state mode_port;

constexpr uint16_t mode_port_address = 0x6A;

void mode_port_reset();
void mode_port_write(uint8_t command);
