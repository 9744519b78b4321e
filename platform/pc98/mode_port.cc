/*
 * Decodes the mode port's commands into flags the other devices read; the extended handler takes
 * two more and passes the rest on.
 */
#include "platform/pc98/mode_port.h"

mode_port_state mode_port;

void mode_port_reset() { mode_port = mode_port_state{}; }

bool mode_port_write(uint16_t, uint8_t command) {
  // Bit 0 is the new value, the other bits name the setting: 0x07 opens the protected settings,
  // 0x06 closes them.
  const bool value = command & 1;
  switch (command & 0xFE) {
    case 0x00: mode_port.analog = value; return true;
    case 0x06: mode_port.protect_open = value; return true;
    default: return false;
  }
}

bool mode_port_write_extended(uint16_t port, uint8_t command) {
  const bool value = command & 1;
  switch (command & 0xFE) {
    case 0x20:
      // Ignored while the protected settings are closed, as on the machine.
      if (mode_port.protect_open) mode_port.mode_256 = value;
      return true;
    case 0x68: mode_port.display_512k = value; return true;
    default: return mode_port_write(port, command);
  }
}
