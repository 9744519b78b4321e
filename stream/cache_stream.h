#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/ml_ems.h"

// The stream through which every archive and BMP file is opened. Mode "rb-"
// copies the whole file into one EMS handle (where EMS is present and no copy
// is held yet); reads, seeks and tells on that stream are then served from
// the copy. Every other stream passes through to the standard file functions.

// What the stream layer keeps between calls (one copy at a time).
struct cache_state {
  int16_t ems = -2;          // -2 not probed, -1 no EMS, 0 no copy held, 1 a copy is held
  ems_handle handle = 0;     // the handle holding the copy while ems is 1
  int64_t size = 0;          // size of the copied file
  int64_t pos = 0;           // read position in the copy, never negative
  FILE* cached = nullptr;    // the stream served from the copy
};

// The state now, for tests and benchmarks to look at.
const cache_state& cache_stream_state();

// Label of every handle this layer reserves: "EF_TMP" and two zero bytes.
extern const char cache_label[8];

// Opens `name` (a DOS-form path) with `mode`; "rb-" opens an archive, asking
// for the EMS copy and falling back silently to a plain "rb" stream. "wb"
// makes a new file that takes its name when it is closed (dos_create_end),
// and never replaces the archive open now: that file is
// refused untouched. Null, with errno set, when the file cannot be opened
// (see dos_create).
FILE* cache_open(const char* name, const char* mode);

// Reads whole items; the number read. On the cached stream a read that
// straddles the end delivers, and moves past, only the whole items before it.
uint16_t cache_read(void* buffer, uint16_t size, uint16_t count, FILE* stream);

// Reads `bytes` bytes; those the stream does not deliver (past the end of the
// archive) read as zero.
void cache_read_zero_filled(FILE* stream, void* buffer, uint16_t bytes);

// Reads out.size() bytes from `offset` on, of any length (in pieces the
// 16-bit reads take); those past the end of the archive read as zero.
void cache_read_at(FILE* stream, int64_t offset, std::span<uint8_t> out);

// Positions the stream (origin 0 start, 1 current, 2 end). On the cached stream
// any position from 0 up is accepted (0), a negative one refused (-1).
int cache_seek(FILE* stream, int64_t offset, int origin);

int64_t cache_tell(FILE* stream);

// Closes the stream; closing the cached one releases the copy. A "wb" stream
// whose writes all went through takes its name (0), else it is removed (EOF).
int cache_close(FILE* stream);

// Releases a handle labelled "EF_TMP" that an earlier or broken-off run left.
void ems_release_leftover();

// Test seam: back to the start values (the EMS pool itself is not touched).
void cache_stream_reset();
