#pragma once
#include <cstddef>

// DATVISTA_TRACE=FILE: the trace of the run (trace.h) written to FILE, a new
// file (an existing one is replaced), made at start-up before anything is
// printed, flushed and closed when the process exits.

// `path` null: no trace file. False, with the reason in `why`, when the file
// cannot be made.
bool trace_file_open(const char* path, char* why, size_t why_size);
