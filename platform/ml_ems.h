#pragma once
#include <cstdint>

// Expanded memory, LIM EMS style: 16384-byte pages grouped under handles, each
// handle with an 8-byte label. On the host the memory is the process's own: a
// pool of a set capacity, present by default with room for the largest
// archive; DATVISTA_EMS_KB sets the capacity in KB, 0 turns EMS off.

using ems_handle = uint16_t;  // 0 is never a valid handle
constexpr uint32_t ems_page_size = 16384;

// Nonzero when EMS is present.
int ml_ems_present();

// A handle of ceil(bytes / 16384) pages; 0 when the pool cannot hold them or
// for 0 bytes.
ems_handle ml_ems_reserve(uint32_t bytes);

// Gives `handle` the 8-byte label; 0 on success, nonzero when the handle is
// unknown or another handle bears the same label.
int ml_ems_label_handle(ems_handle handle, const char label[8]);

// Copies `bytes` from the low-level file's position into the handle's memory
// at `offset`, 16384 bytes a step; the number copied, or -1 on failure (a bad
// file, a short file, a range outside the handle).
int32_t ml_ems_fill_from_file(int fd, ems_handle handle, uint32_t offset, uint32_t bytes);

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

// Test and set-up seams: empty the pool and size it (`capacity_kb` < 0 reads
// DATVISTA_EMS_KB, as the first use does; unset or unreadable gives 64 MiB);
// pages and handles held now. A value refused at start-up never reaches here;
// should one, the pool takes its default size.
void ems_substitute_reset(long capacity_kb);
uint32_t ems_substitute_pages_in_use();
uint32_t ems_substitute_handles_in_use();
