#pragma once
#include <cstdint>

// Palette registers, read and write. What they address depends on the mode
// port (mode_port.h):
//   256-colour mode  0xA8 the index (0-255); 0xAA, 0xAC, 0xAE the green, red
//                    and blue of that entry, 8 bits each
//   16-colour mode   the same ports on a table of its own: 16 entries (the
//                    index's low 4 bits) of 4-bit components; the 256-entry
//                    table keeps its values
//   8-colour mode    four registers of two entries each, bit 2 green, bit 1
//                    red, bit 0 blue: 0xA8 entries 3 (high nibble) and 7 (low
//                    nibble), 0xAA 1 and 5, 0xAC 2 and 6, 0xAE 0 and 4
// The index does not move on by itself; reading 0xA8 in the 16- and
// 256-colour modes gives it back.

struct palette_ports_state {
  uint8_t index = 0;
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
  // The 16-colour table, as the machine starts: 0 black, 1-7 the dark
  // colours, 8 grey, 9-15 the bright ones.
  uint8_t red16[16] = {0, 0, 7, 7, 0, 0, 7, 7, 4, 0, 15, 15, 0, 0, 15, 15};
  uint8_t green16[16] = {0, 0, 0, 0, 7, 7, 7, 7, 4, 0, 0, 0, 15, 15, 15, 15};
  uint8_t blue16[16] = {0, 7, 0, 7, 0, 7, 0, 7, 4, 15, 0, 15, 0, 15, 0, 15};
  // The 8-colour registers by port order 0xAE, 0xAA, 0xAC, 0xA8: entry n in
  // digital[n & 3], high nibble for n < 4. Each entry starts as itself.
  uint8_t digital[4] = {0x04, 0x15, 0x26, 0x37};
};

extern palette_ports_state palette_ports;

namespace pc98 {
constexpr uint16_t palette_index_port = 0xA8;
constexpr uint16_t palette_green_port = 0xAA;
constexpr uint16_t palette_red_port = 0xAC;
constexpr uint16_t palette_blue_port = 0xAE;
}  // namespace pc98

void palette_ports_reset();
bool palette_ports_write(uint16_t port, uint8_t value);
bool palette_ports_read(uint16_t port, uint8_t* value);

// The 8-colour entry n (0-7) as bit 2 green, bit 1 red, bit 0 blue.
uint8_t palette_digital_entry(int n);
