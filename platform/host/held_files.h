#pragma once
#include <cstddef>

// Files a run makes whole or not at all, several at a time: each is made under
// a fresh hidden name in its folder (fresh_file.h) and held there until the
// set is put in place together or removed. A signal that ends the process
// removes every file still held first (only SIGKILL can leave one behind).

// Room for `count` held files, numbered 0 to count - 1; called before the
// first is made, and forgets any earlier set (none may be held then).
void held_files_reserve(size_t count);

// Makes held file `slot` in the host folder `dir`, named after `name`: its
// descriptor (write-only), or -1 with errno set.
int held_file_create(size_t slot, const char* dir, const char* name);

// Syncs what was written to held file `slot` to the disk and closes `fd`, its
// descriptor: 0, or the errno of the step that failed (the file stays held).
int held_file_finish(size_t slot, int fd);

// What putting the held files in place did.
struct held_commit {
  bool done = false;      // every file is in its place; what stood there is gone
  size_t failed = 0;      // else: the slot that could not be put in place
  int error = 0;          // and why (errno)
  size_t in_place = 0;    // slots before it that were in place, and were put back
  size_t not_put_back = 0;  // of those, the ones that could not be: they hold the new file
  size_t first_not_put_back = 0;
};

// Puts every held file `slot` in place as `paths[slot]` (host paths, in the
// folders the files were made in), all or none, no signal ending the process
// in between. First each folder is synced, so that the finished files are on
// the disk before any name changes; then each file is renamed over its path,
// whatever stood there kept under a fresh hidden name (".NAME.TAG.old") until
// the last is in place, and only then removed. Where a step fails, the files
// already in place are put back as they were (what stood there back under its
// name, or the name removed where nothing did), the rest stay held, and the
// result says which slot failed, why, and what could not be put back.
held_commit held_files_commit(const char* const* paths, size_t count);

// Removes every file still held.
void held_files_remove_all();
