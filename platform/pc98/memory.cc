#include "platform/pc98/memory.h"

#include "platform/pc98/machine.h"
#include "platform/pc98/mode_port.h"

memory_state memory;

void memory_reset() { memory = memory_state{}; }

uint16_t memory_bank() {
  const uint32_t at = bank_register_linear - e000_linear;
  return static_cast<uint16_t>(memory.e000[at] | memory.e000[at + 1] << 8);
}

uint8_t* memory_at(uint32_t linear, uint32_t* room) {
  if (!machine_config.pc98) return nullptr;
  if (linear >= e000_linear && linear < e000_linear + e000_bytes) {
    *room = e000_linear + e000_bytes - linear;
    return memory.e000 + (linear - e000_linear);
  }
  if (linear >= window_linear && linear < window_linear + window_bytes && mode_port.mode_256) {
    const uint32_t at = uint32_t{memory_bank()} * window_bytes + (linear - window_linear);
    if (at >= frame_bytes) return nullptr;  // a bank past the frame buffer
    const uint32_t in_window = window_linear + window_bytes - linear;
    *room = in_window < frame_bytes - at ? in_window : frame_bytes - at;
    return memory.frame + at;
  }
  return nullptr;
}
