#include "platform/pc98/gdc.h"

gdc_state gdc;

void gdc_reset() { gdc = gdc_state{}; }

void gdc_write(uint16_t port, uint8_t value) {
  if (port == gdc_command_port) {
    gdc.command = value;
    gdc.parameters = 0;
    if (value != gdc_pitch_command) ++gdc.other_commands;
    return;
  }
  if (gdc.command == gdc_pitch_command && gdc.parameters == 0) gdc.pitch = value;
  ++gdc.parameters;
}
