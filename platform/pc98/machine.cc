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

// Set while the devices hold what a fresh machine holds and no machine that
// can reach them has been set up since.
static bool devices_fresh = false;

void pc98_reset() {
  trace_reset();
  pc98_touch();
  // Without a PC-98 nothing reaches the devices: their memory (some 800 KB)
  // need not be cleared again until a machine that has them is set up.
  if (!machine_config.pc98 && devices_fresh) return;
  mode_port_reset();
  status_port_reset();
  palette_ports_reset();
  gdc_reset();
  memory_reset();
  bios_reset();
  board_reset();
  devices_fresh = !machine_config.pc98;
  if (machine_config.pc98 && machine_config.extended_display && machine_config.starts_in_256) {
    mode_port.analog = mode_port.mode_256 = mode_port.companion = true;
    bios.graphics_shown = true;
  }
}

void pc98_touch() { ++generation; }

uint64_t pc98_generation() { return generation; }
