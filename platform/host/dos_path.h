#pragma once
#include <cstddef>

// Host paths are never cut: buffers that hold them have this size, and a path
// that does not fit is refused.
constexpr size_t host_path_max = 4096;

// Path parts as DOS splits a file name.
struct path_parts {
  char drive[3];             // a letter and ":", or empty
  char dir[host_path_max];   // up to and including the last "\" or "/", or empty
  char name[9];              // base name, cut to 8 characters
  char ext[5];               // extension with its dot, cut to 4 characters, or empty
};

// Splits `path` (leading blanks skipped): drive, directory up to the last
// separator, extension from the last dot of the rest, base name between.
// Returns false, leaving `parts` empty, when the directory does not fit.
bool split_path(const char* path, path_parts* parts);

// True for a path that begins with a drive word: any character and ":" ("A:",
// but also "1:" or "/:", as every two-character output word ending in ":" is
// taken for a drive). Such a path names no host file.
bool names_drive(const char* dos_path);
