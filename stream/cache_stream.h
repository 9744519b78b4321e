#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/host/host.h"
#include "platform/ml_ems.h"

// The stream through which every archive is read and every picture file
// made. Mode "rb-" copies the whole file into one EMS handle (where EMS is
// present and no copy is held yet); reads, seeks and tells on that stream are
// then served from the copy. Other reads pass through to the standard file
// functions. One copy at a time, and one stream of the run.

// What the stream keeps between calls.
struct cache_state {
  int16_t ems = -2;          // -2 not probed, -1 no EMS, 0 no copy held, 1 a copy is held
  ems_handle handle = 0;     // the handle holding the copy while ems is 1
  int64_t size = 0;          // size of the copied file
  int64_t pos = 0;           // read position in the copy, never negative
  FILE* cached = nullptr;    // the stream served from the copy
};

// Label of every handle this stream reserves: "EF_TMP" and two zero bytes.
extern const char cache_label[8];

class cache_stream {
 public:
  explicit cache_stream(host& system) : system_(system) {}

  // Opens `name` (a DOS-form path) to read; "rb-" opens an archive, asking
  // for the EMS copy and falling back silently to a plain stream. Null, with
  // *error set, when the file cannot be opened.
  FILE* open(const char* name, const char* mode, int* error);

  // Makes the picture file `name` (a whole file of the host): never the
  // archive open now, which is refused untouched (EEXIST). 0 or the error.
  int create(const char* name, whole_file* out);

  // Reads whole items; the number read. On the cached stream a read that
  // straddles the end delivers, and moves past, only the whole items before it.
  uint16_t read(void* buffer, uint16_t size, uint16_t count, FILE* stream);

  // Reads `bytes` bytes; those the stream does not deliver (past the end of
  // the archive) read as zero.
  void read_zero_filled(FILE* stream, void* buffer, uint16_t bytes);

  // Positions the stream (origin 0 start, 1 current, 2 end). On the cached
  // stream any position from 0 up is accepted (0), a negative one refused (-1).
  int seek(FILE* stream, int64_t offset, int origin);

  int64_t tell(FILE* stream);

  // Reads out.size() bytes from `offset` on, of any length (in pieces the
  // reads take), those past the archive's end as zero.
  void read_at(FILE* stream, int64_t offset, std::span<uint8_t> out);

  // Closes the stream; closing the cached one releases the copy.
  int close(FILE* stream);

  // Releases a handle labelled "EF_TMP" that an earlier or broken-off run left.
  void release_leftover();

  host& system() { return system_; }
  const cache_state& state() const { return state_; }

 private:
  void probe_ems();
  bool is_cached(FILE* stream) const;
  ems_handle copy_into_ems(const char* name, int64_t size);
  FILE* open_archive(const char* name, int* error);

  host& system_;
  cache_state state_;
  // The archive open now ("rb-"), which no picture file may replace.
  FILE* archive_stream_ = nullptr;
  file_id archive_id_;
};
