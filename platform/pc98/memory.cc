/*
 * Finds the bytes behind a window: frame buffer banks and registers in the 256-colour mode,
 * otherwise one of four planes. The mode is looked up at each access, so a mode change remaps the
 * windows without moving data. The bus cuts copies at range ends, so one call stays in one window.
 */
#include "platform/pc98/memory.h"

#include <cstring>

#include "platform/pc98/mode_port.h"

memory_state memory;

void memory_reset() { memory.bank_a8000 = memory.bank_b0000 = 0; }

void memory_clear() {
  memory_reset();
  std::memset(memory.frame, 0, sizeof memory.frame);
  std::memset(memory.planes, 0, sizeof memory.planes);
}

static void move_bytes(uint8_t* machine, uint8_t* bytes, uint32_t count, bool into_machine) {
  if (into_machine) {
    std::memcpy(machine, bytes, count);
  } else {
    std::memcpy(bytes, machine, count);
  }
}

// The 256-colour mode's registers at E0000h, byte by byte.
static void move_registers(uint32_t linear, uint8_t* bytes, uint32_t count, bool into_machine) {
  for (uint32_t i = 0; i < count; ++i, ++linear) {
    uint8_t* reg = linear == bank_a8000_linear   ? &memory.bank_a8000
                   : linear == bank_b0000_linear ? &memory.bank_b0000
                                                 : nullptr;
    if (into_machine) {
      if (reg) *reg = bytes[i];
    } else {
      bytes[i] = reg ? *reg : 0;
    }
  }
}

bool memory_move(uint32_t linear, uint8_t* bytes, uint32_t count, bool into_machine) {
  // The window size is a power of two, so masks split the address: B7FFEh gives window B0000h and
  // offset 7FFEh.
  const uint32_t window = linear & ~(window_bytes - 1);
  const uint32_t offset = linear & (window_bytes - 1);
  if (mode_port.mode_256) {
    if (window == window_e0000) {
      move_registers(linear, bytes, count, into_machine);
      return true;
    }
    if (window == window_b8000) return false;
    // Only A8000h and B0000h get here. Masking keeps the bank inside the buffer: 0xFF gives bank
    // 15, which ends exactly at 512 KB.
    const uint8_t bank = (window == window_a8000 ? memory.bank_a8000 : memory.bank_b0000) & 15;
    move_bytes(memory.frame + uint32_t{bank} * window_bytes + offset, bytes, count, into_machine);
    return true;
  }
  int plane = 0;
  switch (window) {
    case window_a8000: plane = 0; break;
    case window_b0000: plane = 1; break;
    case window_b8000: plane = 2; break;
    default:
      if (!mode_port.analog) return false;  // plane E belongs to the 16-colour mode
      plane = 3;
      break;
  }
  move_bytes(memory.planes[plane] + offset, bytes, count, into_machine);
  return true;
}
