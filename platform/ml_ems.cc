#include "platform/ml_ems.h"

const char ems_kb_accepts[] = "accepts a whole number of KB up to 4294967295, 0 for none";
static_assert(ems_kb_max == 4294967295u, "the message names the largest value");

bool parse_ems_kb_setting(const char* text, uint64_t* kb) {
  if (!*text) return false;
  uint64_t value = 0;
  for (const char* at = text; *at; ++at) {
    if (*at < '0' || *at > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*at - '0');
    if (value > ems_kb_max) return false;  // before it could overflow
  }
  *kb = value;
  return true;
}

void ems_substitute_start(host& system, uint64_t capacity_kb) { ems_memory_start(&system, capacity_kb); }
void ems_substitute_stop() { ems_memory_start(nullptr, 0); }

int ml_ems_present() { return ems_memory_present(); }
ems_handle ml_ems_reserve(uint32_t bytes) { return ems_memory_reserve(bytes); }
int ml_ems_label_handle(ems_handle handle, const char label[8]) { return ems_memory_label(handle, label); }

int32_t ml_ems_fill_from_file(FILE* file, ems_handle handle, uint32_t offset, uint32_t bytes) {
  return ems_memory_fill(file, handle, offset, bytes);
}

void ml_ems_copy_out(ems_handle handle, uint32_t offset, void* dest, uint32_t bytes) {
  ems_memory_copy_out(handle, offset, dest, bytes);
}

int ml_ems_release(ems_handle handle) { return ems_memory_release(handle); }
ems_handle ml_ems_lookup_label(const char label[8]) { return ems_memory_lookup(label); }
uint32_t ems_substitute_pages_in_use() { return ems_memory_pages_in_use(); }
uint32_t ems_substitute_handles_in_use() { return ems_memory_handles_in_use(); }
