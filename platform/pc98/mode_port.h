#pragma once
#include <cstdint>

// Display mode port 0x6A, write only. Each byte is a command: bits 7-1 choose
// a setting, bit 0 is its new value.
//   0x00 / 0x01  8-colour (digital) / 16-colour (analog) graphics
//   0x06 / 0x07  protected settings closed / open
// With the PC-9821 extended display also:
//   0x20 / 0x21  256-colour packed-pixel mode off / on; only while the
//                protected settings are open, else the command is ignored
//   0x68 / 0x69  how the display reads the 512 KB frame buffer: as pages of
//                256 KB (a taller screen wraps to the start) / as one area
// Any other command is not emulated: the write is not answered.

struct mode_port_state {
  bool analog = false;  // the machine starts in its 8-colour mode
  bool protect_open = false;
  bool mode_256 = false;
  bool display_512k = false;
};

extern mode_port_state mode_port;

namespace pc98 {
constexpr uint16_t mode_port_address = 0x6A;
}  // namespace pc98

void mode_port_reset();
// The port's handlers on a PC-98, and on a PC-9821 with the extended display.
bool mode_port_write(uint16_t port, uint8_t command);
bool mode_port_write_extended(uint16_t port, uint8_t command);
