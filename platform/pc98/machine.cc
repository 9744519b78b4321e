/*
 * Turns a configuration into a machine. A reset puts the devices back to their start values,
 * empties the port and memory map and, for a PC-98, registers the handlers again. The map decides
 * what can be reached, so without a PC-98 the reset ends once the map is empty. A counter beside
 * this lets callers notice that the picture may have changed.
 */
#include "platform/pc98/machine.h"

#include "platform/pc98/bios.h"
#include "platform/pc98/board.h"
#include "platform/pc98/gdc.h"
#include "platform/pc98/io_map.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mode_port.h"
#include "platform/pc98/palette_ports.h"
#include "platform/pc98/status_port.h"
#include "platform/pc98/trace.h"

using namespace pc98;

pc98_config machine_config;
static uint64_t generation = 0;

void pc98_configure(const pc98_config& config) {
  machine_config = config;
  pc98_reset();
}

// Set once a PC-98 has been set up since the memories were last cleared (a
// fresh process holds zeros).
static bool memories_used = false;

// The devices of a PC-98, and those of the PC-9821 extended display.
static void map_devices(bool extended) {
  // The plain handler refuses 0x20 and 0x68; the extended one takes them.
  io_map_port(mode_port_address, extended ? mode_port_write_extended : mode_port_write, nullptr);
  if (extended) io_map_port(status_port_address, status_port_write, status_port_read);
  for (uint16_t port : {palette_index_port, palette_green_port, palette_red_port, palette_blue_port})
    io_map_port(port, palette_ports_write, palette_ports_read);
  io_map_port(gdc_parameter_port, gdc_write, nullptr);
  io_map_port(gdc_command_port, gdc_write, nullptr);
  for (uint32_t window : {window_a8000, window_b0000, window_b8000, window_e0000})
    io_map_memory(window, window_bytes, memory_move);
}

void pc98_reset() {
  trace_reset();
  pc98_touch();
  mode_port_reset();
  status_port_reset();
  palette_ports_reset();
  gdc_reset();
  bios_reset();
  board_reset();
  memory_reset();
  io_map_clear();
  const pc98_config& c = machine_config;
  if (!c.pc98) return;
  if (memories_used) {
    memory_clear();
    board_clear();
  }
  memories_used = true;

  map_devices(c.extended_display);
  bios.present = true;
  bios.extended = c.extended_display;
  board.fitted = c.board;
  // Must follow the resets above, which would put these fields back. Without the extended display,
  // starts_in_256 has no effect.
  if (c.extended_display && c.starts_in_256) {
    bios.mode_word = 0x310C;
    bios.graphics_shown = true;
    mode_port.analog = mode_port.mode_256 = mode_port.display_512k = true;
    gdc.clock_5mhz = true;
  }
}

void pc98_touch() { ++generation; }

uint64_t pc98_generation() { return generation; }
