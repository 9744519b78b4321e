#include "platform/ml_display.h"

#include <cstring>

#include "platform/pc98/bios.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mode_port.h"
#include "platform/pc98/trace.h"

// A call the display BIOS of every PC-98 answers; false (and traced as
// unhandled) where there is none.
static bool bios_call(ml_call call) {
  trace_call(call, bios.present, {});
  if (bios.present) pc98_touch();
  return bios.present;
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

// The call's trace line; the program reads the word only when it asks for it
// (mask 0).
static uint16_t traced_mode_bits(uint16_t mask, uint16_t value, bool handled, uint16_t word) {
  if (mask == 0) {
    trace_call_result(call_display_mode_bits, handled, word, {mask, value});
  } else {
    trace_call(call_display_mode_bits, handled, {mask, value});
  }
  return word;
}

uint16_t ml_display_mode_bits(uint16_t mask, uint16_t value) {
  // The kit answers 0 without the extended display's BIOS.
  if (!bios.present || !bios.extended) return traced_mode_bits(mask, value, bios.present, 0);
  if (mask == 0) return traced_mode_bits(mask, value, true, bios.mode_word);
  pc98_touch();
  const bool accepted = bios_set_mode_word(static_cast<uint16_t>((bios.mode_word & ~mask) | (value & mask)));
  return traced_mode_bits(mask, value, accepted, bios.mode_word);
}

// Through the graphics charger, which writes the planes that are mapped: not
// plane E in the 8-colour mode, and no plane at all in the 256-colour mode.
void ml_graphics_wipe() {
  const bool planar = bios.present && !mode_port.mode_256;
  trace_call(call_graphics_wipe, planar, {});
  if (!planar) return;
  pc98_touch();
  const int planes = mode_port.analog ? plane_count : plane_count - 1;
  for (int p = 0; p < planes; ++p) std::memset(memory.planes[p], 0, planar_page_bytes);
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
