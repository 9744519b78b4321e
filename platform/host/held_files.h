#pragma once
#include <cstddef>

// Files a run makes whole or not at all, several at a time: each is made under
// a fresh hidden name in its folder (fresh_file.h) and held there until it is
// renamed to its own name or removed. A signal that ends the process removes
// every file still held first (only SIGKILL can leave one behind).

// Room for `count` held files, numbered 0 to count - 1; called before the
// first is made, and forgets any earlier set (none may be held then).
void held_files_reserve(size_t count);

// Makes held file `slot` in the host folder `dir`, named after `name`: its
// descriptor (write-only), or -1 with errno set.
int held_file_create(size_t slot, const char* dir, const char* name);

// Renames every held file `slot` to `paths[slot]`, no signal ending the
// process in between; false with errno set at the first that fails, whose
// number goes to *failed (the ones before it are in place, the rest held).
bool held_files_rename_all(const char* const* paths, size_t count, size_t* failed);

// Removes every file still held.
void held_files_remove_all();
