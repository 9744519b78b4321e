#pragma once
#include <cstdint>

// Palette registers of the 256-colour mode.
//   0xA8 write: the index (0-255) that the component ports then address
//   0xAA read/write: green of that entry, 8 bits
//   0xAC read/write: red
//   0xAE read/write: blue
// The index does not move on by itself.

struct palette_ports_state {
  uint8_t index = 0;
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
};

extern palette_ports_state palette_ports;

constexpr uint16_t palette_index_port = 0xA8;
constexpr uint16_t palette_green_port = 0xAA;
constexpr uint16_t palette_red_port = 0xAC;
constexpr uint16_t palette_blue_port = 0xAE;

void palette_ports_reset();
// False for a port this device does not answer that way (a read of 0xA8).
bool palette_ports_write(uint16_t port, uint8_t value);
bool palette_ports_read(uint16_t port, uint8_t* value);
