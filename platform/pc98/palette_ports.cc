/*
 * Sends reads and writes of the palette ports through reg, which picks the register from
 * mode_port's flags at the moment of access, so a mode change redirects the next access without
 * altering stored values. For a port it does not know reg gives null, and both callers then return
 * false and change nothing.
 */
#include "platform/pc98/palette_ports.h"

#include "platform/pc98/mode_port.h"

using namespace pc98;

palette_ports_state palette_ports;

void palette_ports_reset() { palette_ports = palette_ports_state{}; }

// The register a port addresses in the present mode, and how many of its bits
// are kept.
static uint8_t* reg(uint16_t port, uint8_t* kept_bits) {
  palette_ports_state& p = palette_ports;
  *kept_bits = 0xFF;
  if (!mode_port.mode_256 && !mode_port.analog) {
    switch (port) {
      case palette_index_port: return &p.digital[3];
      case palette_green_port: return &p.digital[1];
      case palette_red_port: return &p.digital[2];
      case palette_blue_port: return &p.digital[0];
      default: return nullptr;
    }
  }
  if (port == palette_index_port) return &p.index;
  const bool full = mode_port.mode_256;
  // The index is stored whole and cut only here: 0x13 reaches entry 3 in the 16-colour mode.
  const int i = full ? p.index : p.index & 15;
  if (!full) *kept_bits = 0x0F;
  switch (port) {
    case palette_green_port: return full ? &p.green[i] : &p.green16[i];
    case palette_red_port: return full ? &p.red[i] : &p.red16[i];
    case palette_blue_port: return full ? &p.blue[i] : &p.blue16[i];
    default: return nullptr;
  }
}

bool palette_ports_write(uint16_t port, uint8_t value) {
  uint8_t kept = 0;
  uint8_t* r = reg(port, &kept);
  if (r) *r = value & kept;
  return r != nullptr;
}

bool palette_ports_read(uint16_t port, uint8_t* value) {
  uint8_t kept = 0;
  uint8_t* r = reg(port, &kept);
  if (r) *value = *r;
  return r != nullptr;
}

uint8_t palette_digital_entry(int n) {
  // Entry 5 is the low nibble of digital[1], so 0x15 gives 5. The mask drops the nibble's top bit,
  // which a port write keeps.
  const uint8_t pair = palette_ports.digital[n & 3];
  return (n < 4 ? pair >> 4 : pair) & 7;
}
