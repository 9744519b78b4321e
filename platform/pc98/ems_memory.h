#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/host/host.h"

// The expanded-memory board: 16384-byte pages grouped under handles, each
// handle with an 8-byte label, in memory the host gives. Its capacity only
// bounds how many pages may be held at once: a handle's memory is taken when
// it is reserved and given back when it is released, so an unused board
// costs nothing. The kit's EMS calls (ml_ems.h) stand on it.

using ems_handle = uint16_t;  // 0 is never a valid handle
constexpr uint32_t ems_page_size = 16384;

// Fits the board with room for `capacity_kb` KB of pages (0, or no host:
// none), its memory from `system`; every handle held before is released.
void ems_memory_start(host* system, uint64_t capacity_kb);

int ems_memory_present();
ems_handle ems_memory_reserve(uint32_t bytes);
int ems_memory_label(ems_handle handle, const char label[8]);
int32_t ems_memory_fill(FILE* file, ems_handle handle, uint32_t offset, uint32_t bytes);
void ems_memory_copy_out(ems_handle handle, uint32_t offset, void* dest, uint32_t bytes);
int ems_memory_release(ems_handle handle);
ems_handle ems_memory_lookup(const char label[8]);
uint32_t ems_memory_pages_in_use();
uint32_t ems_memory_handles_in_use();
