/*
 * Keeps two fixed tables that registration fills in order and lookup searches from the start, so
 * the first entry for a port or address wins.
 */
#include "platform/pc98/io_map.h"

static port_handler ports[io_map_max_ports];
static int port_count = 0;
static memory_handler ranges[io_map_max_ranges];
static int range_count = 0;

void io_map_clear() { port_count = range_count = 0; }

// The machines are fixed in the code: a full map is a mistake there.
void io_map_port(uint16_t port, port_write_fn write, port_read_fn read) {
  if (port_count < io_map_max_ports) ports[port_count++] = {port, write, read};
}

void io_map_memory(uint32_t first, uint32_t bytes, memory_move_fn move) {
  if (range_count < io_map_max_ranges) ranges[range_count++] = {first, bytes, move};
}

const port_handler* io_map_find_port(uint16_t port) {
  for (int i = 0; i < port_count; ++i)
    if (ports[i].port == port) return &ports[i];
  return nullptr;
}

const memory_handler* io_map_find_memory(uint32_t linear) {
  // The unsigned difference wraps for an address below the range, so one comparison tests both
  // ends: A7FFFh less A8000h gives FFFFFFFFh.
  for (int i = 0; i < range_count; ++i)
    if (linear - ranges[i].first < ranges[i].bytes) return &ranges[i];
  return nullptr;
}
