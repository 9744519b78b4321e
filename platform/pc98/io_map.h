#pragma once
#include <cstdint>

// Which device answers each I/O port and memory range of the emulated
// machine. pc98_reset fills the map for the machine configured, device by
// device; the hardware primitives (bus.cc) only look it up. A port or range
// the map does not hold is not on the machine.

// A port's handlers: false when the device does not answer this access (a
// command it does not know, a register that cannot be read). Null: the port
// cannot be read (or written) at all.
using port_write_fn = bool (*)(uint16_t port, uint8_t value);
using port_read_fn = bool (*)(uint16_t port, uint8_t* value);

// A memory range's handler moves `count` bytes between `bytes` and the
// machine from `linear` on (all inside the range); false when nothing answers
// the range in the machine's present state.
using memory_move_fn = bool (*)(uint32_t linear, uint8_t* bytes, uint32_t count, bool into_machine);

struct port_handler {
  uint16_t port;
  port_write_fn write;
  port_read_fn read;
};

struct memory_handler {
  uint32_t first;  // linear
  uint32_t bytes;
  memory_move_fn move;
};

constexpr int io_map_max_ports = 16;
constexpr int io_map_max_ranges = 8;

// Empties the map: a machine with no devices.
void io_map_clear();
void io_map_port(uint16_t port, port_write_fn write, port_read_fn read);
void io_map_memory(uint32_t first, uint32_t bytes, memory_move_fn move);

// The handler of `port`, or of the range holding `linear`; null for none.
const port_handler* io_map_find_port(uint16_t port);
const memory_handler* io_map_find_memory(uint32_t linear);
