#pragma once
#include <cstddef>

// DATVISTA_TRACE=FILE: the trace of the run (trace.h) written to FILE in
// whole lines, made at start-up before anything is printed. A regular FILE,
// or none yet, is made anew under a fresh hidden name in its folder (created
// exclusively, no link followed) and renamed over FILE at the end, also when
// a signal ends the run; a pipe or character device (a FIFO, /dev/stdout,
// a shell's >(...)) is written as it is. A write that fails (a full disk, a
// file-size limit, a reader that quit) stops the trace, cut back to its last
// whole line, and ends the run as a presenter that cannot go on does
// (presenter_fault::trace_not_written).

// `path` null: no trace file. False, with the reason in `why`, when the file
// cannot be made, or lies in `frames_dir` (the frames folder, or null) where
// it would meet the frames.
bool trace_file_open(const char* path, const char* frames_dir, char* why, size_t why_size);

// True when `host_path` names the trace file: another file must not be
// written onto it.
bool trace_file_names(const char* host_path);

// At the run's end: the last lines written, FILE put in place and closed.
// False when the trace could not be written whole; standard error says so
// unless the run has told that failure already.
bool trace_file_finish();
