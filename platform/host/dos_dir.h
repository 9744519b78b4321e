#pragma once
#include <string>
#include <vector>

// Directory search, DOS find-first / find-next over the host file system.
constexpr int attr_hidden_system = 6;  // the walk: regular files, dot-files included
constexpr int attr_directory = 0x10;   // the output directory test: folders (not files, as DOS has it)
// Added to attr_hidden_system, the host's own bit: names that match but are
// no file the walk can read (a dangling link, a link loop, a FIFO, a device,
// a socket, a name that cannot be looked at) are found too, each with why.
// Folders never are: a pattern meets them all the time, and they are not files.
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
};

// Starts a search for `pattern` (a DOS-form path whose last part may hold "*"
// and "?"), collecting every match at once (with attr_tell_skipped, also the
// names skipped, in the same order). Returns true and sets
// `search->name` when an entry matches; a drive-prefixed pattern, an empty last
// part or a directory that cannot be opened match nothing. When nothing
// matches, errno tells why: ENOENT, or why the directory could not be read.
bool dos_find_first(const char* pattern, int attributes, dir_search* search);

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
// into `found` (capacity `cap`). False with errno set: ENOENT (no such
// folder), ENOTDIR (the name given is a file or device), ENAMETOOLONG, or why
// the folder above could not be read.
bool dos_find_folder(const char* dos_path, char* found, size_t cap);

// An entry of a folder: its name as the file system spells it, and whether
// it is a folder (a link to a folder counts as one).
struct folder_entry {
  std::string name;
  bool folder = false;
};

// Every entry of the folder at `dos_path` (DOS form; "" the current folder),
// read once, "." and ".." left out, as are names that hold a backslash (as
// the search leaves them out), in ascending byte order. False with errno set
// where the folder cannot be read.
bool dos_list_folder(const char* dos_path, std::vector<folder_entry>* entries);
