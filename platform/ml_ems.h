#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/host/host.h"
#include "platform/pc98/ems_memory.h"

// Expanded memory, LIM EMS style, on the emulated board (pc98/ems_memory.h):
// present by default with room for the largest archive; DATVISTA_EMS_KB sets
// the capacity in KB, 0 turns EMS off.

// The capacity without DATVISTA_EMS_KB: room for the largest archive and more.
constexpr uint64_t ems_default_kb = 65536;

// Fits the expanded memory for the run: `capacity_kb` (0: none), the memory
// from `system`.
void ems_substitute_start(host& system, uint64_t capacity_kb);

// Gives every page back to the host, and takes none from it any more: at the
// run's end, before the host goes.
void ems_substitute_stop();

// Nonzero when EMS is present.
int ml_ems_present();

// A handle of ceil(bytes / 16384) pages; 0 when the pool cannot hold them or
// for 0 bytes.
ems_handle ml_ems_reserve(uint32_t bytes);

// Gives `handle` the 8-byte label; 0 on success, nonzero when the handle is
// unknown or another handle bears the same label.
int ml_ems_label_handle(ems_handle handle, const char label[8]);

// Copies `bytes` from the file's position into the handle's memory at
// `offset`, 1 MB a step; the number copied, or -1 on failure (a bad file, a
// short file, a range outside the handle).
int32_t ml_ems_fill_from_file(FILE* file, ems_handle handle, uint32_t offset, uint32_t bytes);

// Copies `bytes` from the handle's memory at `offset` into `dest`; bytes
// outside the handle (or of an unknown handle) come out as zeros.
void ml_ems_copy_out(ems_handle handle, uint32_t offset, void* dest, uint32_t bytes);

// Frees the handle and its pages; 0 on success.
int ml_ems_release(ems_handle handle);

// The lowest handle bearing `label`, 0 when none (an all-zero label names none).
ems_handle ml_ems_lookup_label(const char label[8]);

// The largest DATVISTA_EMS_KB taken: a KB count of 32 bits (just under
// 4 TiB), so that the pool's page count and every count of pages it reports
// fit their 32-bit types on any host.
constexpr uint64_t ems_kb_max = 0xFFFFFFFF;

// What DATVISTA_EMS_KB accepts, as the message that refuses a value says it.
extern const char ems_kb_accepts[];

// A DATVISTA_EMS_KB value as a count of KB: digits only (no sign, no blanks),
// at most ems_kb_max. False for anything else, the empty text included.
bool parse_ems_kb_setting(const char* text, uint64_t* kb);

// Test seams: pages and handles held now.
uint32_t ems_substitute_pages_in_use();
uint32_t ems_substitute_handles_in_use();
