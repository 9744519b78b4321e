#pragma once
#include <cstdint>
#include <cstdio>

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

// Reserves a file that dos_create never writes over (the trace file):
// `names(host_path)` tells whether a host path names it, `why` says what it
// is, in dos_error_text's words. Null `names` reserves nothing.
void dos_reserve_file(bool (*names)(const char* host_path), const char* why);

// Opens `dos_path` to be written from its start, made where it is missing (as
// mode "wb"). A FIFO without a reader fails at once (ENXIO) rather than
// blocking. `keep`, when given, is a file that must not be written over (the
// archive being read): it is left untouched and the open fails with EEXIST,
// which nothing else here gives. A reserved file is never written over either:
// dos_error_reserved. Null on failure.
FILE* dos_create(const char* dos_path, const host_file_id* keep);

// Why a call of this layer failed with `error`, in words for the user: the
// system's own, or for dos_create's refusals of `keep` and a reserved file, those.
const char* dos_error_text(int error);

// Test seam: where dos_create's files go instead of the host's file system,
// given the host path (null puts the host back). A harness that runs many
// conversions keeps their pictures in memory so.
using dos_create_fn = FILE* (*)(const char* host_path);
void dos_set_create_hook(dos_create_fn hook);

// Size of a file in bytes; false when it cannot be queried.
bool dos_file_size(const char* dos_path, int64_t* size);

// Low-level unbuffered read-only binary open; -1 on failure.
int dos_open_read(const char* dos_path);

// Low-level read of up to `bytes`; the count read, 0 at the end, -1 on error.
long dos_read(int fd, void* buffer, unsigned long bytes);

void dos_close(int fd);
