// The hardware primitives on the emulated machine: each port goes to the
// device that answers it, each memory range to the memory that holds it.
// What no device answers reads 0xFF, is dropped when written, and is counted
// in the trace.

#include <cstring>

#include "platform/hw.h"
#include "platform/pc98/gdc.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mode_port.h"
#include "platform/pc98/palette_ports.h"
#include "platform/pc98/status_port.h"
#include "platform/pc98/trace.h"

static uint32_t linear_of(uint16_t segment, uint16_t offset) { return uint32_t{segment} * 16 + offset; }

static bool port_write(uint16_t port, uint8_t value) {
  if (!machine_config.pc98) return false;
  switch (port) {
    case mode_port_address:
      mode_port_write(value);
      return true;
    case status_port_address:
      if (!machine_config.extended_display) return false;
      status_port_write(value);
      return true;
    case gdc_parameter_port:
    case gdc_command_port:
      gdc_write(port, value);
      return true;
    default:
      return palette_ports_write(port, value);
  }
}

static bool port_read(uint16_t port, uint8_t* value) {
  if (!machine_config.pc98) return false;
  if (port == status_port_address) return machine_config.extended_display && status_port_read(value);
  return palette_ports_read(port, value);
}

void hw_port_write(uint16_t port, uint8_t value) {
  const bool handled = port_write(port, value);
  if (handled) pc98_touch();
  trace_record(access_kind::port_write, port, value, handled);
}

uint8_t hw_port_read(uint16_t port) {
  uint8_t value = 0xFF;
  const bool handled = port_read(port, &value);
  trace_record(access_kind::port_read, port, value, handled);
  return value;
}

// Copies between `bytes` of program memory and the machine from `linear` on;
// true when memory answered for every byte. Reads of the rest give 0xFF.
static bool copy(uint32_t linear, uint8_t* program, uint32_t bytes, bool into_machine) {
  bool whole = true;
  while (bytes > 0) {
    uint32_t room = 0;
    uint8_t* machine = memory_at(linear, &room);
    uint32_t step = room < bytes ? room : bytes;
    if (!machine) {
      whole = false;
      step = 1;
      if (!into_machine) *program = 0xFF;
    } else if (into_machine) {
      std::memcpy(machine, program, step);
    } else {
      std::memcpy(program, machine, step);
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
  trace_record(access_kind::poke16, linear, value, handled);
}

void hw_copy_to_real(uint16_t segment, uint16_t offset, const void* from, uint32_t bytes) {
  const uint32_t linear = linear_of(segment, offset);
  // The copy only reads program memory on this way.
  const bool handled = copy(linear, const_cast<uint8_t*>(static_cast<const uint8_t*>(from)), bytes, true);
  pc98_touch();
  trace_record(access_kind::copy_to, linear, bytes, handled);
}

void hw_copy_from_real(void* to, uint16_t segment, uint16_t offset, uint32_t bytes) {
  const uint32_t linear = linear_of(segment, offset);
  const bool handled = copy(linear, static_cast<uint8_t*>(to), bytes, false);
  trace_record(access_kind::copy_from, linear, bytes, handled);
}
