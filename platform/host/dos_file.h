#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// The host file layer under DOS-form paths (see to_host_path). Every open of a
// drive-prefixed path or of one too long for the host fails. Failures leave
// errno set.

// Buffered open with a standard mode string; null on failure.
FILE* dos_fopen(const char* dos_path, const char* mode);

// Where an open file lies on the host.
struct host_file_id {
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The identity of an open file; false when it cannot be had.
bool dos_file_id(FILE* file, host_file_id* id);

// What dos_create's errno is when the path names a reserved file (a value no
// system call gives).
constexpr int dos_error_reserved = 0x10000;

// Reserves a file that dos_create never replaces (the trace file):
// `names(host_path)` tells whether a host path names it, `why` says what it
// is, in dos_error_text's words. Null `names` reserves nothing.
void dos_reserve_file(bool (*names)(const char* host_path), const char* why);

// Opens a new file that takes the name `dos_path` only once it is whole
// (dos_create_end): it is written under a fresh hidden name in the same
// folder, created exclusively and never through a link (fresh_file.h), so
// that a picture that cannot be written whole leaves the earlier file of
// that name as it was, and a link planted under the name is replaced, its
// target left alone. No such file stays behind when a signal ends the
// process. `keep`, when given, is a file that must not be replaced (the
// archive being read): the open fails with EEXIST, which nothing else here
// gives; so it does where the name is a reserved file (the trace file):
// dos_error_reserved. A folder under the name fails with EISDIR. One such
// file at a time. Null on failure.
FILE* dos_create(const char* dos_path, const host_file_id* keep);

// How a file that dos_create made ended.
enum class create_end {
  placed,       // renamed over its name, whole
  not_written,  // a write or the close failed, or the caller found it not whole
  not_placed,   // written, but the rename onto its name failed
};

// Ends the file dos_create gave: closed and, when `whole`, renamed over its
// name; otherwise, or where the close or rename fails, removed, the earlier
// file of that name left as it was. errno says why a placing failed, and is
// left as it was for a file not `whole`.
create_end dos_create_end(FILE* file, bool whole);

// True for the file dos_create made and has not ended.
bool dos_create_owns(FILE* file);

// Why a call of this layer failed with `error`, in words for the user: the
// system's own, or for dos_create's refusals of `keep` and a reserved file, those.
const char* dos_error_text(int error);

// Test seam: where dos_create's files go instead of the host's file system,
// given the host path (null puts the host back). A harness that runs many
// conversions keeps their pictures in memory so; dos_create_end closes them.
using dos_create_fn = FILE* (*)(const char* host_path);
void dos_set_create_hook(dos_create_fn hook);

// Size of a file in bytes; false when it cannot be queried.
bool dos_file_size(const char* dos_path, int64_t* size);

// Low-level unbuffered read-only binary open; -1 on failure.
int dos_open_read(const char* dos_path);

// Low-level read of up to `bytes`; the count read, 0 at the end, -1 on error.
long dos_read(int fd, void* buffer, unsigned long bytes);

void dos_close(int fd);

// How reading a file whole went.
enum class whole_read {
  read,         // `bytes` holds the file (what it held when read: it may have shrunk meanwhile)
  failed,       // it could not be opened or read: errno says why
  not_regular,  // a folder, a FIFO, a device: nothing is read (a FIFO is never waited for)
  too_large,    // more than the bytes allowed: nothing is read; its size goes to *size
};

// Reads the regular file at `dos_path` whole into `bytes`, where it holds no
// more than `most` bytes.
whole_read dos_read_whole(const char* dos_path, int64_t most, std::vector<uint8_t>* bytes, int64_t* size);
