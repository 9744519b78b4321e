#pragma once
#include <cstdint>

#include "put/archive_changes.h"

// Copies the `size` bytes of the archive open on descriptor `in` to `out`,
// from the start, with `changes` in place of the bytes they cover; nothing
// is written past `size`. 0, or the errno of the read or write that failed
// (EIO for an archive shorter than `size`).
int copy_with_changes(int in, int out, int64_t size, const archive_changes& changes);
