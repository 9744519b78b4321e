#include "platform/pc98/trace.h"

static bool keeping = false;
static hw_access entries[trace_capacity];
static size_t size = 0;
static size_t unhandled = 0;
static hw_access first_unhandled = {};

void trace_keep(bool on) {
  keeping = on;
  size = 0;
}

void trace_record(access_kind kind, uint32_t where, uint32_t value, bool handled) {
  const hw_access entry = {kind, handled, where, value};
  if (!handled && unhandled++ == 0) first_unhandled = entry;
  if (!keeping) return;
  if (size < trace_capacity) entries[size++] = entry;
}

const hw_access* trace_entries() { return entries; }
size_t trace_size() { return size; }
size_t trace_unhandled() { return unhandled; }
hw_access trace_first_unhandled() { return first_unhandled; }

void trace_reset() {
  size = unhandled = 0;
  first_unhandled = {};
}
