/*
 * Remembers the last byte written as the selection; a read succeeds only for select_256_mode,
 * building its byte from mode_port and gdc as they stand, else leaves *value alone.
 */
#include "platform/pc98/status_port.h"

#include "platform/pc98/gdc.h"
#include "platform/pc98/mode_port.h"

status_port_state status_port;

constexpr uint8_t select_256_mode = 0x0A;

void status_port_reset() { status_port = status_port_state{}; }

bool status_port_write(uint16_t, uint8_t value) {
  status_port.selected = value;
  return true;
}

bool status_port_read(uint16_t, uint8_t* value) {
  if (status_port.selected != select_256_mode) return false;
  *value = static_cast<uint8_t>((mode_port.mode_256 ? 1 : 0) | (gdc.clock_5mhz ? 2 : 0));
  return true;
}
