#include "platform/pc98/trace.h"

#include <atomic>

static bool keeping = false;
static trace_entry entries[trace_capacity];
static size_t size = 0;
static size_t unhandled = 0;
static trace_entry first_unhandled = {};

static void (*flush_hook)(void*) = nullptr;
static void* flush_context = nullptr;
static char block[64 * 1024];
static std::atomic<size_t> block_used{0};  // whole lines only: a signal handler reads it
static_assert(std::atomic<size_t>::is_always_lock_free);

static const char* const call_names[] = {
    "probe_machine", "text_layer_off", "text_layer_on", "graphics_layer_on", "display_mode_bits",
    "graphics_wipe", "30line_hold",    "30line_resume", "board_open",        "board_close",
    "board_output",  "board_set_entry", "board_fill_rect", "board_put_rect"};
static_assert(sizeof call_names / sizeof call_names[0] == call_board_put_rect + 1);

// Formatting by hand: a traced run writes millions of these lines.
static char* put_text(char* at, const char* text) {
  while (*text) *at++ = *text++;
  return at;
}

// Upper-case hex, at least `digits` digits.
static char* put_hex(char* at, uint32_t value, int digits) {
  char reversed[8];
  int n = 0;
  do {
    reversed[n++] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  } while (value != 0 || n < digits);
  while (n > 0) *at++ = reversed[--n];
  return at;
}

static char* put_decimal(char* at, int64_t value) {
  if (value < 0) {
    *at++ = '-';
    value = -value;
  }
  char reversed[20];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *at++ = reversed[--n];
  return at;
}

size_t trace_format(const trace_entry& e, char* line) {
  char* at = line;
  switch (e.kind) {
    case trace_kind::port_write:
    case trace_kind::port_read:
      at = put_text(at, e.kind == trace_kind::port_write ? "out " : "in ");
      at = put_hex(at, e.where, 1);
      *at++ = ' ';
      at = put_hex(at, e.value, 2);
      break;
    case trace_kind::poke16:
      at = put_text(at, "poke ");
      at = put_hex(at, e.where, 1);
      *at++ = ' ';
      at = put_hex(at, e.value, 4);
      break;
    case trace_kind::copy_to:
    case trace_kind::copy_from:
      at = put_text(at, e.kind == trace_kind::copy_to ? "to " : "from ");
      at = put_hex(at, e.where, 1);
      *at++ = ' ';
      at = put_decimal(at, e.value);
      break;
    case trace_kind::call:
      at = put_text(at, call_names[e.call]);
      for (int i = 0; i < e.arg_count; ++i) {
        *at++ = ' ';
        at = put_decimal(at, e.args[i]);
      }
      if (e.has_result) {
        at = put_text(at, " -> ");
        at = put_decimal(at, e.result);
      }
      break;
  }
  if (!e.handled) at = put_text(at, "\nunhandled");
  return static_cast<size_t>(at - line);
}

static void record(const trace_entry& entry) {
  if (!entry.handled && unhandled++ == 0) first_unhandled = entry;
  if (keeping && size < trace_capacity) entries[size++] = entry;
  if (flush_hook && block_used.load() + trace_line_max + 1 > sizeof block) flush_hook(flush_context);
  if (flush_hook) {
    size_t at = block_used.load();
    at += trace_format(entry, block + at);
    block[at++] = '\n';
    block_used.store(at);  // the line counts once it is whole
  }
}

void trace_access(trace_kind kind, uint32_t where, uint32_t value, bool handled) {
  // The common case of a run without a trace: nothing to note.
  if (handled && !keeping && !flush_hook) return;
  trace_entry entry = {};
  entry.kind = kind;
  entry.handled = handled;
  entry.where = where;
  entry.value = value;
  record(entry);
}

static void call_entry(ml_call call, bool handled, bool has_result, int32_t result,
                       std::initializer_list<int32_t> args) {
  if (handled && !keeping && !flush_hook) return;
  trace_entry entry = {};
  entry.kind = trace_kind::call;
  entry.handled = handled;
  entry.call = call;
  entry.has_result = has_result;
  entry.result = result;
  for (int32_t arg : args) {
    if (entry.arg_count == trace_max_args) break;
    entry.args[entry.arg_count++] = arg;
  }
  record(entry);
}

void trace_call(ml_call call, bool handled, std::initializer_list<int32_t> args) {
  call_entry(call, handled, false, 0, args);
}

void trace_call_result(ml_call call, bool handled, int32_t result, std::initializer_list<int32_t> args) {
  call_entry(call, handled, true, result, args);
}

void trace_write_to(void (*flush)(void*), void* context) {
  flush_hook = flush;
  flush_context = context;
  block_used.store(0);
}

void trace_flush() {
  if (flush_hook) flush_hook(flush_context);
}

const char* trace_pending(size_t* size) {
  *size = block_used.load();
  return block;
}

void trace_pending_clear() { block_used.store(0); }

void trace_keep(bool on) {
  keeping = on;
  size = 0;
}

const trace_entry* trace_entries() { return entries; }
size_t trace_size() { return size; }
size_t trace_unhandled() { return unhandled; }
trace_entry trace_first_unhandled() { return first_unhandled; }

void trace_reset() {
  size = unhandled = 0;
  first_unhandled = {};
}
