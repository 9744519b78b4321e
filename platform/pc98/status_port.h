#pragma once
#include <cstdint>

// Status port 0x9A0 of the extended display.
//   write: selects which status the next read returns
//   read with 0x0A selected: bit 0 = the 256-colour mode is on, other bits 0
// Reads of any other selection are not emulated.

struct status_port_state {
  uint8_t selected = 0;
};

extern status_port_state status_port;

constexpr uint16_t status_port_address = 0x9A0;

void status_port_reset();
void status_port_write(uint8_t value);
// False when the selected status is not emulated.
bool status_port_read(uint8_t* value);
