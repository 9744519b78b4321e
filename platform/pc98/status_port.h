#pragma once
#include <cstdint>

// Status port 0x9A0 of the PC-9821 extended display.
//   write: selects which status the next reads return
//   read with 0x0A selected: bit 0 = the 256-colour mode is on, bit 1 = the
//        graphics display controller runs at 5 MHz (as the 480-line mode
//        sets it), other bits 0
// Reads of any other selection are not emulated.

struct status_port_state {
  uint8_t selected = 0;
};

extern status_port_state status_port;

namespace pc98 {
constexpr uint16_t status_port_address = 0x9A0;
}  // namespace pc98

void status_port_reset();
bool status_port_write(uint16_t port, uint8_t value);
bool status_port_read(uint16_t port, uint8_t* value);
