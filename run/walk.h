#pragma once

// Walks the regular files that match `pattern` (DOS wildcards in its last
// part), in ascending byte order of their names, and dispatches each. A pattern
// or archive path too long for the host ends the run.
void enumerate_inputs(const char* pattern);

// Prints the archive's console line, builds the whole-archive output name and
// runs the layout its base name selects (or reports it unsupported). Returns 0.
int dispatch_archive(const char* path);

// The layout that reads archives of base name `name` (ASCII letter case not
// counted), or null when the name is in no layout.
using layout_fn = void (*)(const char* path);
layout_fn find_layout(const char* name);
