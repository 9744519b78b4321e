#include "platform/pc98/machine.h"

#include "platform/pc98/bios.h"
#include "platform/pc98/board.h"
#include "platform/pc98/gdc.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mode_port.h"
#include "platform/pc98/palette_ports.h"
#include "platform/pc98/status_port.h"
#include "platform/pc98/trace.h"

pc98_config machine_config;
static uint64_t generation = 0;

void pc98_configure(const pc98_config& config) {
  machine_config = config;
  pc98_reset();
}

void pc98_reset() {
  mode_port_reset();
  status_port_reset();
  palette_ports_reset();
  gdc_reset();
  memory_reset();
  bios_reset();
  board_reset();
  trace_reset();
  if (machine_config.pc98 && machine_config.extended_display && machine_config.starts_in_256) {
    mode_port.analog = mode_port.mode_256 = mode_port.companion = true;
    bios.graphics_shown = true;
  }
  pc98_touch();
}

void pc98_touch() { ++generation; }

uint64_t pc98_generation() { return generation; }
