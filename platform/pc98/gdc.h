#pragma once
#include <cstdint>

// The graphics display controller, write side.
//   0xA2 write: a command
//   0xA0 write: a parameter of the last command
//   command 0x47 (PITCH): one parameter, the words per line of the 16-colour
//   planar page; a line is pitch * 2 bytes of each plane (40: 640 pixels)
// Other commands, their parameters and the status and data reads are not
// emulated: such accesses are not answered.
//   clock_5mhz  the controller's 5 MHz clock, which the BIOS's 480-line mode
//               sets (the status port reports it)

struct gdc_state {
  uint8_t command = 0;
  uint32_t parameters = 0;  // parameters taken since the last command
  uint8_t pitch = 40;       // as the BIOS leaves it
  bool clock_5mhz = false;
};

extern gdc_state gdc;

namespace pc98 {
constexpr uint16_t gdc_parameter_port = 0xA0;
constexpr uint16_t gdc_command_port = 0xA2;
constexpr uint8_t gdc_pitch_command = 0x47;
}  // namespace pc98

void gdc_reset();
bool gdc_write(uint16_t port, uint8_t value);
