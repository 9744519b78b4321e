#include "platform/pc98/ems_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The pool lives in the process's own memory, which the host gives. Its capacity only bounds how
// many pages may be held at once: a handle's memory is allocated when it is
// reserved and freed when it is released, so an unused pool costs nothing.

namespace {

constexpr int max_handles = 255;                 // handle numbers 1..255

struct ems_slot {
  bool in_use;
  uint32_t pages;
  uint8_t* memory;  // pages * ems_page_size bytes, in a block of `mapped` bytes
  char label[8];
  size_t mapped;
  size_t stale;  // bytes at its start that may hold an earlier handle's data, to be zeroed before use
};

// The block of the handle released last, kept for the next handle that fits
// it: a viewer that goes back and forth between archives copies each one into
// memory already faulted in, instead of into fresh pages (for a 30 MB archive
// the faults cost more than the copy). Never more than one block is kept, and
// it goes before a fresh block is mapped, so the most memory held is as before.
struct spare_block {
  uint8_t* memory = nullptr;
  size_t bytes = 0;
};
spare_block spare;

host* memory_host = nullptr;
bool present = false;
uint64_t capacity_pages = 0;
uint64_t pages_in_use = 0;
ems_slot slots[max_handles + 1];  // slot 0 unused: 0 is never a handle

void drop_spare() {
  if (spare.memory) memory_host->release_memory(memory_block{spare.memory, spare.bytes});
  spare = spare_block{};
}

// How much room a fresh block takes, at least: the default pool's. Pages
// never touched cost nothing, so one block serves every archive of a run up
// to that size, and each later archive finds the pages an earlier one
// faulted in (zeroing fresh pages costs more than copying an archive).
constexpr uint64_t block_room_bytes = uint64_t{64} << 20;

// A handle's memory: the spare block where it holds the pages (its first
// `*stale` bytes then still to be zeroed), else zero-filled straight from
// the system (the spare given back first), with room for larger handles to
// come. Large blocks ask for huge pages: a 30 MB archive then costs a few
// dozen page faults instead of thousands.
uint8_t* map_pages(uint64_t pages, size_t* mapped, size_t* stale) {
  size_t bytes = static_cast<size_t>(pages * ems_page_size);
  *stale = 0;
  if (spare.memory && spare.bytes >= bytes) {
    uint8_t* memory = spare.memory;
    *mapped = spare.bytes;
    *stale = bytes;
    spare = spare_block{};
    return memory;
  }
  drop_spare();
  const uint64_t room = std::min(capacity_pages * ems_page_size, block_room_bytes);
  memory_block block = memory_host->reserve_memory(std::max(bytes, static_cast<size_t>(room)));
  // Where the room cannot be had, the pages alone.
  if (!block.bytes && room > bytes) block = memory_host->reserve_memory(bytes);
  if (!block.bytes) return nullptr;
  *mapped = block.size;
  return block.bytes;
}

// The handle's block becomes the spare one.
void unmap_pages(ems_slot& slot) {
  if (!slot.memory) return;
  drop_spare();
  spare = spare_block{slot.memory, slot.mapped};
}

void release_all() {
  for (ems_slot& slot : slots) {
    if (slot.memory) memory_host->release_memory(memory_block{slot.memory, slot.mapped});
    slot = ems_slot{};
  }
  drop_spare();
  pages_in_use = 0;
}

ems_slot* slot_of(ems_handle handle) {
  if (handle == 0 || handle > max_handles || !slots[handle].in_use) return nullptr;
  return &slots[handle];
}

uint64_t slot_bytes(const ems_slot& slot) { return uint64_t{slot.pages} * ems_page_size; }

// Zeroes what an earlier handle left in the slot's memory, past `from`: a
// fill from the start need not zero what it writes.
void clear_stale(ems_slot& slot, size_t from = 0) {
  if (slot.stale > from) std::memset(slot.memory + from, 0, slot.stale - from);
  slot.stale = 0;
}

bool label_is_blank(const char label[8]) {
  for (int i = 0; i < 8; ++i)
    if (label[i] != 0) return false;
  return true;
}

// How much one read of a fill takes at most.
constexpr uint32_t fill_step_bytes = 64 * ems_page_size;

// Reads exactly `bytes` (at most one step) into `dest`; false for a read
// error or a file that ended early.
bool read_step(FILE* file, uint8_t* dest, uint32_t bytes) { return std::fread(dest, 1, bytes, file) == bytes; }

}  // namespace

void ems_memory_start(host* system, uint64_t capacity_kb) {
  if (memory_host) release_all();
  memory_host = system;
  present = system && capacity_kb > 0;
  capacity_pages = capacity_kb / (ems_page_size / 1024);
}

int ems_memory_present() { return present ? 1 : 0; }

ems_handle ems_memory_reserve(uint32_t bytes) {
  if (!present || bytes == 0) return 0;
  uint64_t pages = (uint64_t{bytes} + ems_page_size - 1) / ems_page_size;
  if (pages > capacity_pages - pages_in_use) return 0;
  for (int handle = 1; handle <= max_handles; ++handle) {
    ems_slot& slot = slots[handle];
    if (slot.in_use) continue;
    // Zeroed, so the tail of the last page never holds stale bytes.
    size_t mapped = 0;
    size_t stale = 0;
    uint8_t* memory = map_pages(pages, &mapped, &stale);
    if (!memory) return 0;
    slot = ems_slot{true, static_cast<uint32_t>(pages), memory, {}, mapped, stale};
    pages_in_use += pages;
    return static_cast<ems_handle>(handle);
  }
  return 0;
}

int ems_memory_label(ems_handle handle, const char label[8]) {
  ems_slot* slot = slot_of(handle);
  if (!slot) return 1;
  ems_handle bearer = ems_memory_lookup(label);
  if (bearer != 0 && bearer != handle) return 1;  // labels name one handle
  std::memcpy(slot->label, label, 8);
  return 0;
}

int32_t ems_memory_fill(FILE* file, ems_handle handle, uint32_t offset, uint32_t bytes) {
  ems_slot* slot = slot_of(handle);
  if (!slot || !file || bytes > INT32_MAX) return -1;
  if (uint64_t{offset} + bytes > slot_bytes(*slot)) return -1;
  if (offset == 0) {
    clear_stale(*slot, bytes);  // all before is written now (or the fill fails)
  } else {
    clear_stale(*slot);
  }
  uint32_t done = 0;
  while (done < bytes) {
    uint32_t step = bytes - done < fill_step_bytes ? bytes - done : fill_step_bytes;
    // Read in place: no bounce through a buffer of our own.
    if (!read_step(file, slot->memory + offset + done, step)) {
      std::memset(slot->memory + offset + done, 0, bytes - done);  // nothing stale left behind
      return -1;
    }
    done += step;
  }
  return static_cast<int32_t>(done);
}

void ems_memory_copy_out(ems_handle handle, uint32_t offset, void* dest, uint32_t bytes) {
  // Bytes that lie outside the handle (or an unknown handle) come out as zeros
  // rather than as whatever memory follows.
  ems_slot* slot = slot_of(handle);
  if (slot) clear_stale(*slot);
  uint64_t size = slot ? slot_bytes(*slot) : 0;
  uint64_t inside = offset < size ? size - offset : 0;
  if (inside > bytes) inside = bytes;
  if (inside > 0) std::memcpy(dest, slot->memory + offset, inside);
  if (inside < bytes) std::memset(static_cast<uint8_t*>(dest) + inside, 0, bytes - inside);
}

int ems_memory_release(ems_handle handle) {
  ems_slot* slot = slot_of(handle);
  if (!slot) return 1;
  unmap_pages(*slot);
  pages_in_use -= slot->pages;
  *slot = ems_slot{};
  return 0;
}

ems_handle ems_memory_lookup(const char label[8]) {
  if (label_is_blank(label)) return 0;  // a blank label names no handle
  for (int handle = 1; handle <= max_handles; ++handle) {
    if (slots[handle].in_use && std::memcmp(slots[handle].label, label, 8) == 0)
      return static_cast<ems_handle>(handle);
  }
  return 0;
}

uint32_t ems_memory_pages_in_use() {
  return static_cast<uint32_t>(pages_in_use);
}

uint32_t ems_memory_handles_in_use() {
  uint32_t count = 0;
  for (const ems_slot& slot : slots) count += slot.in_use;
  return count;
}
