#pragma once
#include <cstddef>

// A new file under a name that nobody can have planted in advance, in a
// folder that others may share: DIR/.NAME.TAG.part, TAG random, created
// exclusively (O_EXCL) and never through a link (O_NOFOLLOW). Made so, a file
// is then renamed to its own name, which replaces a link planted there
// rather than following it. NAME is cut (at a character's start) where the
// whole would pass the 255 bytes a folder entry's name may have, so that a
// file of any name that fits can be made so.

// Makes the file; its descriptor (write-only, close-on-exec), or -1 with
// errno set. Its path goes to `path` (capacity `cap`; ENAMETOOLONG when it
// does not fit). Not from a signal handler.
int fresh_file_create(const char* dir, const char* name, char* path, size_t cap);

// The same in the folder open as `dir_fd`, for a folder whose path leaves no
// room for the longer name: the file's name (not its path) goes to `made`.
int fresh_file_create_at(int dir_fd, const char* name, char* made, size_t cap);

// Bytes of `name` that a fresh name keeps: all of it, or as many as leave the
// fresh name within 255 bytes.
size_t fresh_name_part(const char* name);

// A fresh name "PREFIX.NAME.TAG" + `ending` (".part", ".old") into `out`,
// NAME cut as above, TAG random; false (ENAMETOOLONG) where it does not fit.
// Nothing is created.
bool fresh_name(const char* prefix, const char* name, const char* ending, char* out, size_t cap);
