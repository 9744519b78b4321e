#pragma once

// Walks the regular files that match `pattern` (DOS wildcards in its last
// part), in ascending byte order of their names, and dispatches each.
void enumerate_inputs(const char* pattern);

// Prints the archive's console line, builds the whole-archive output name and
// runs the layout its base name selects (or reports it unsupported). Returns 0.
int dispatch_archive(const char* path);
