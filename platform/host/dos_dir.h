#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/host.h"

// Directory search, DOS find-first / find-next over the host file system.
constexpr int attr_hidden_system = 6;  // the walk: regular files, dot-files included
constexpr int attr_directory = 0x10;   // the output directory test: folders (not files, as DOS has it)
// Added to attr_hidden_system, the host's own bit: names that match but are
// no file the walk can read (a dangling link, a link loop, a FIFO, a device,
// a socket) are found too, each with why. Folders never are: a pattern
// meets them all the time, and they are not files.
constexpr int attr_tell_skipped = 0x100;

// A name that matched, and why it is no file the walk reads (empty for a file).
struct dir_match {
  std::string name;
  std::string skipped;
};

struct dir_search {
  std::vector<dir_match> matches;    // ascending byte order of their names
  size_t next = 0;
  const char* name = nullptr;        // the entry found last
  const char* skipped_why = nullptr; // why the entry found last is skipped ("dangling link"); null for a file
  int error = 0;                     // why nothing matched: ENOENT, or why the folder could not be read
};

// Starts a search for `pattern` (a DOS-form path whose last part may hold "*"
// and "?") in the host's folder, collecting every match at once (with
// attr_tell_skipped, also the names skipped, in the same order). Returns true
// and sets `search->name` when an entry matches; an empty last part or a
// folder that cannot be read match nothing (a drive the host has not, none).
// When nothing matches, `search->error` tells why: ENOENT, or why the folder
// could not be read.
bool dos_find_first(host& system, const char* pattern, int attributes, dir_search* search);

// Moves to the next match; false when no further entry matches.
bool dos_find_next(dir_search* search);

// DOS 8.3 matching without regard to ASCII letter case of one name against the
// last part of a pattern, both cut as the path split cuts them.
bool dos_name_matches(const char* pattern, const char* name);

// Looks the output folder `dos_path` up as DOS looks a name up, without
// regard to ASCII letter case, in the folder above it (taken as given): of
// the folders (or links to folders) whose whole name is `dos_path`'s last
// part, the one spelled as given, else the first in byte order. The name is
// neither cut to 8.3 nor a pattern, so that a long name never finds another
// folder. Writes `dos_path` with its last part as the file system spells it
// into `found` (capacity `cap`). False with *error set: ENOENT (no such
// folder), ENOTDIR (the name given is a file or device), ENAMETOOLONG, or why
// the folder above could not be read.
bool dos_find_folder(host& system, const char* dos_path, char* found, size_t cap, int* error);

// Every entry of the folder at `dos_path` (DOS form; "" the current folder),
// read once, "." and ".." left out, as are names that hold a backslash (as
// the search leaves them out), in ascending byte order. False with *error
// set where the folder cannot be read.
bool dos_list_folder(host& system, const char* dos_path, std::vector<folder_entry>* entries, int* error);
