#include "platform/pc98/palette_ports.h"

palette_ports_state palette_ports;

void palette_ports_reset() { palette_ports = palette_ports_state{}; }

// The component register a port addresses, or null.
static uint8_t* component(uint16_t port) {
  const uint8_t i = palette_ports.index;
  switch (port) {
    case palette_green_port: return &palette_ports.green[i];
    case palette_red_port: return &palette_ports.red[i];
    case palette_blue_port: return &palette_ports.blue[i];
    default: return nullptr;
  }
}

bool palette_ports_write(uint16_t port, uint8_t value) {
  if (port == palette_index_port) {
    palette_ports.index = value;
    return true;
  }
  uint8_t* c = component(port);
  if (c) *c = value;
  return c != nullptr;
}

bool palette_ports_read(uint16_t port, uint8_t* value) {
  uint8_t* c = component(port);
  if (c) *value = *c;
  return c != nullptr;
}
