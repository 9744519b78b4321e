#include "platform/pc98/mode_port.h"

#include "platform/pc98/machine.h"

mode_port_state mode_port;

void mode_port_reset() { mode_port = mode_port_state{}; }

// A setting that only the extended display has and that the protected window
// guards.
static void set_protected(bool* setting, bool value) {
  if (!machine_config.extended_display || !mode_port.protect_open) {
    ++mode_port.refused;
    return;
  }
  *setting = value;
}

void mode_port_write(uint8_t command) {
  const bool value = command & 1;
  switch (command & 0xFE) {
    case 0x00: mode_port.analog = value; break;
    case 0x06: mode_port.protect_open = value; break;
    case 0x20: set_protected(&mode_port.mode_256, value); break;
    case 0x68: set_protected(&mode_port.companion, value); break;
    default: ++mode_port.unknown; break;
  }
}
