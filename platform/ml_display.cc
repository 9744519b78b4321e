#include "platform/ml_display.h"

#include <cstring>

#include "platform/pc98/bios.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/trace.h"

// A call the display BIOS answers on every PC-98; false (and counted) elsewhere.
static bool bios_call(ml_call call, uint32_t value = 0) {
  const bool present = machine_config.pc98;
  trace_record(access_kind::call, call, value, present);
  if (present) pc98_touch();
  return present;
}

void ml_text_layer_off() {
  if (bios_call(call_text_layer_off)) bios.text_shown = false;
}

void ml_text_layer_on() {
  if (bios_call(call_text_layer_on)) bios.text_shown = true;
}

void ml_graphics_layer_on() {
  if (bios_call(call_graphics_layer_on)) bios.graphics_shown = true;
}

uint16_t ml_display_mode_bits(uint16_t mask, uint16_t value) {
  if (!bios_call(call_display_mode_bits, uint32_t{mask} << 16 | value)) return 0;
  if (!machine_config.extended_display) return 0;
  if (mask != 0) bios.mode_word = static_cast<uint16_t>((bios.mode_word & ~mask) | (value & mask));
  return bios.mode_word;
}

void ml_graphics_wipe() {
  if (bios_call(call_graphics_wipe)) std::memset(memory.planes, 0, sizeof memory.planes);
}

void ml_30line_hold() {
  if (!bios_call(call_30line_hold)) return;
  bios.line30_held = true;
  ++bios.line30_holds;
}

void ml_30line_resume() {
  if (!bios_call(call_30line_resume)) return;
  bios.line30_held = false;
  ++bios.line30_resumes;
}
