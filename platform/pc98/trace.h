#pragma once
#include <cstddef>
#include <cstdint>

// The ordered record of what the program did to the emulated machine: port
// and memory accesses through the hardware primitives and the kit's display
// and board calls. Kept only while a test turns it on; accesses that no device
// answered are counted always, so that missing emulation shows.

enum class access_kind : uint8_t {
  port_write,  // where: port, value: byte
  port_read,   // where: port, value: byte read
  poke16,      // where: linear address, value: word
  copy_to,     // into the machine; where: linear address, value: byte count
  copy_from,   // out of the machine; where: linear address, value: byte count
  call,        // where: one of ml_call, value: its first argument
};

// The kit's operations as they appear in the trace.
enum ml_call : uint32_t {
  call_probe_machine,
  call_text_layer_off,
  call_text_layer_on,
  call_graphics_layer_on,
  call_display_mode_bits,  // value: (mask << 16) | the value passed
  call_graphics_wipe,
  call_30line_hold,
  call_30line_resume,
  call_board_open,
  call_board_close,
  call_board_output,
  call_board_set_entry,  // value: the index
  call_board_fill_rect,  // value: the colour
  call_board_put_rect,   // value: the pixel format
};

struct hw_access {
  access_kind kind;
  bool handled;  // false: no device answered (reads gave 0xFF)
  uint32_t where;
  uint32_t value;
};

constexpr size_t trace_capacity = 1 << 17;

// Starts (or stops) keeping the trace; starting empties it.
void trace_keep(bool on);
void trace_record(access_kind kind, uint32_t where, uint32_t value, bool handled);

// The kept entries in order; entries past the capacity are not kept.
const hw_access* trace_entries();
size_t trace_size();

// Accesses no device answered since the last reset, kept or not; the first one.
size_t trace_unhandled();
hw_access trace_first_unhandled();

// Empties the trace and the unhandled count; keeping goes on as it was.
void trace_reset();
