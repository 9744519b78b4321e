#include "platform/ml_ems.h"

// Placeholder: no EMS until the substitute lands.
int ml_ems_present() { return 0; }
ems_handle ml_ems_reserve(uint32_t) { return 0; }
int ml_ems_label_handle(ems_handle, const char*) { return 1; }
int32_t ml_ems_fill_from_file(int, ems_handle, uint32_t, uint32_t) { return -1; }
void ml_ems_copy_out(ems_handle, uint32_t, void*, uint32_t) {}
int ml_ems_release(ems_handle) { return 1; }
ems_handle ml_ems_lookup_label(const char*) { return 0; }
void ems_substitute_reset(long) {}
uint32_t ems_substitute_pages_in_use() { return 0; }
uint32_t ems_substitute_handles_in_use() { return 0; }
