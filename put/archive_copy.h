#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/host/host.h"
#include "put/archive_changes.h"

// Copies the `size` bytes of the archive open as `in` into the whole file
// `out`, from the start, with `changes` in place of the bytes they cover;
// nothing is written past `size`. 0, or the error of the read or write that
// failed (EIO for an archive shorter than `size`).
int copy_with_changes(host& system, FILE* in, whole_file& out, int64_t size, const archive_changes& changes);
