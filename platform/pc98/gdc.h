#pragma once
#include <cstdint>

// Graphics display controller, write side.
//   0xA2 write: a command
//   0xA0 write: a parameter of the last command
//   command 0x47 (PITCH): one parameter, the line pitch in 16-bit words
// Other commands are taken with their parameters and have no effect here.
// The status and data reads are not emulated.

struct gdc_state {
  uint8_t command = 0;
  uint32_t parameters = 0;  // parameters taken since the last command
  uint8_t pitch = 0;
  uint32_t other_commands = 0;
};

extern gdc_state gdc;

constexpr uint16_t gdc_parameter_port = 0xA0;
constexpr uint16_t gdc_command_port = 0xA2;
constexpr uint8_t gdc_pitch_command = 0x47;

void gdc_reset();
void gdc_write(uint16_t port, uint8_t value);
