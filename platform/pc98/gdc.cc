/*
 * Remembers the last command and counts its parameters, so that just the first byte after PITCH
 * sets the pitch.
 */
#include "platform/pc98/gdc.h"

using namespace pc98;

gdc_state gdc;

void gdc_reset() { gdc = gdc_state{}; }

bool gdc_write(uint16_t port, uint8_t value) {
  if (port == gdc_command_port) {
    gdc.command = value;
    gdc.parameters = 0;
    return value == gdc_pitch_command;
  }
  if (gdc.command != gdc_pitch_command || gdc.parameters++ != 0) return false;
  gdc.pitch = value;
  return true;
}
