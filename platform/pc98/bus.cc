// The hardware primitives on the emulated machine: each port and memory range
// goes to the device the machine's map (io_map.h) gives it. What no device
// answers reads 0xFF, is dropped when written, and is traced as unhandled.

#include "platform/pc98/hw.h"
#include "platform/pc98/io_map.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/trace.h"

static uint32_t linear_of(uint16_t segment, uint16_t offset) { return uint32_t{segment} * 16 + offset; }

void hw_port_write(uint16_t port, uint8_t value) {
  const port_handler* h = io_map_find_port(port);
  const bool handled = h && h->write && h->write(port, value);
  pc98_touch();
  trace_access(trace_kind::port_write, port, value, handled);
}

uint8_t hw_port_read(uint16_t port) {
  const port_handler* h = io_map_find_port(port);
  uint8_t value = 0xFF;
  const bool handled = h && h->read && h->read(port, &value);
  if (!handled) value = 0xFF;
  trace_access(trace_kind::port_read, port, value, handled);
  return value;
}

// Moves `bytes` between program memory and the machine from `linear` on, range
// by range; true when a device answered every byte. Reads of the rest give 0xFF.
static bool copy(uint32_t linear, uint8_t* program, uint32_t bytes, bool into_machine) {
  bool whole = true;
  while (bytes > 0) {
    const memory_handler* h = io_map_find_memory(linear);
    uint32_t step = 1;
    bool answered = false;
    if (h) {
      const uint32_t room = h->first + h->bytes - linear;
      step = room < bytes ? room : bytes;
      answered = h->move(linear, program, step, into_machine);
    }
    if (!answered) {
      whole = false;
      if (!into_machine)
        for (uint32_t i = 0; i < step; ++i) program[i] = 0xFF;
    }
    linear += step;
    program += step;
    bytes -= step;
  }
  return whole;
}

void hw_poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  const uint32_t linear = linear_of(segment, offset);
  const bool handled = copy(linear, bytes, 2, true);
  pc98_touch();
  trace_access(trace_kind::poke16, linear, value, handled);
}

void hw_copy_to_real(uint16_t segment, uint16_t offset, const void* from, uint32_t bytes) {
  const uint32_t linear = linear_of(segment, offset);
  // The copy only reads program memory on this way.
  const bool handled = copy(linear, const_cast<uint8_t*>(static_cast<const uint8_t*>(from)), bytes, true);
  pc98_touch();
  trace_access(trace_kind::copy_to, linear, bytes, handled);
}

void hw_copy_from_real(void* to, uint16_t segment, uint16_t offset, uint32_t bytes) {
  const uint32_t linear = linear_of(segment, offset);
  const bool handled = copy(linear, static_cast<uint8_t*>(to), bytes, false);
  trace_access(trace_kind::copy_from, linear, bytes, handled);
}
