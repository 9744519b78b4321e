#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The ordered record of what the program did to the emulated machine: every
// access through the hardware primitives and every call of the kit's machine,
// display and board services. Each entry is one line of text (see
// trace_format); an entry that no device answered is followed by a line
// "unhandled". The lines go to a file where DATVISTA_TRACE names one
// (trace_file.h), and are kept in memory while a test asks for them.
// Unanswered entries are counted always, so that missing emulation shows.

enum class trace_kind : uint8_t {
  port_write,  // "out PORT BYTE"
  port_read,   // "in PORT BYTE", the byte read
  poke16,      // "poke ADDRESS WORD"
  copy_to,     // "to ADDRESS COUNT", into the machine
  copy_from,   // "from ADDRESS COUNT", out of it
  call,        // "NAME ARG ... [-> RESULT]", a kit call
};

// The kit's services as the trace names them (the ml_ name without "ml_").
enum ml_call : uint8_t {
  call_probe_machine,
  call_text_layer_off,
  call_text_layer_on,
  call_graphics_layer_on,
  call_display_mode_bits,
  call_graphics_wipe,
  call_30line_hold,
  call_30line_resume,
  call_board_open,
  call_board_close,
  call_board_output,
  call_board_set_entry,
  call_board_fill_rect,
  call_board_put_rect,
};

constexpr int trace_max_args = 5;

struct trace_entry {
  trace_kind kind;
  bool handled;     // false: no device answered (reads gave 0xFF)
  ml_call call;     // calls: which one
  uint8_t arg_count;
  bool has_result;  // calls: the program reads the result
  uint32_t where;   // accesses: the port, or the linear address
  uint32_t value;   // accesses: the byte, the word or the byte count
  int32_t args[trace_max_args];
  int32_t result;
};

// Longest text of one entry, its "unhandled" line included.
constexpr size_t trace_line_max = 128;

// The entry as the trace file writes it, without the final newline; an
// unanswered entry has "\nunhandled" after it. Returns the length.
size_t trace_format(const trace_entry& entry, char* line);

void trace_access(trace_kind kind, uint32_t where, uint32_t value, bool handled);
void trace_call(ml_call call, bool handled, std::initializer_list<int32_t> args);
void trace_call_result(ml_call call, bool handled, int32_t result, std::initializer_list<int32_t> args);

// The lines are also gathered, whole, in a block from now on, and
// `flush(context)` is called to take them whenever the block is full (null:
// no more lines gathered). The block starts empty.
void trace_write_to(void (*flush)(void* context), void* context);
// Calls the flush, when there is one.
void trace_flush();
// The whole lines gathered and not yet taken (async-signal-safe), and their
// taking: the block empty again.
const char* trace_pending(size_t* size);
void trace_pending_clear();

// Tests: starts (or stops) keeping the entries in memory; starting empties them.
void trace_keep(bool on);
constexpr size_t trace_capacity = 1 << 17;
// The kept entries in order; entries past the capacity are not kept.
const trace_entry* trace_entries();
size_t trace_size();

// Entries no device answered since the last reset, kept or not; the first one.
size_t trace_unhandled();
trace_entry trace_first_unhandled();

// Empties the kept entries and the unanswered count; keeping, and the file,
// go on as they were.
void trace_reset();
