#pragma once
#include <cstdint>
#include <cstdio>

// The host file layer under DOS-form paths (see to_host_path). Every open of a
// drive-prefixed path or of one too long for the host fails.

// Buffered open with a standard mode string; null on failure.
FILE* dos_fopen(const char* dos_path, const char* mode);

// Size of a file in bytes; false when it cannot be queried.
bool dos_file_size(const char* dos_path, int64_t* size);

// Low-level unbuffered read-only binary open; -1 on failure.
int dos_open_read(const char* dos_path);

// Low-level read of up to `bytes`; the count read, 0 at the end, -1 on error.
long dos_read(int fd, void* buffer, unsigned long bytes);

void dos_close(int fd);
