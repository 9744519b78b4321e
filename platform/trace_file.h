#pragma once
#include <memory>
#include <string>

#include "platform/host/console.h"
#include "platform/host/host.h"

// DATVISTA_TRACE=FILE: the trace of the run (pc98/trace.h) written to FILE in
// whole lines, made at start-up before anything is printed. A regular FILE,
// or none yet, is made anew under a fresh hidden name in its folder (a whole
// file of the host) and put in place at the end, also when the process is
// ended from outside; a pipe or character device (a FIFO, /dev/stdout, a
// shell's >(...)) is written as it is. A write that fails (a full disk, a
// file-size limit, a reader that quit) stops the trace, cut back to its last
// whole line; the trace then reports it, and the run ends as on an error.
class trace_file {
 public:
  // Opens the trace for `path` (a DOS-form path as the setting gives it).
  // Null, with the reason in `why`, when it cannot be made, or lies in
  // `frames_dir` (the frames folder, or null) where it would meet the frames.
  static std::unique_ptr<trace_file> open(host& system, console& out, const char* path, const char* frames_dir,
                                          std::string* why);
  virtual ~trace_file() = default;

  // Whether every line so far went out: false once a write failed (the
  // trace stops there), with what the user is told in `what`
  // ("DATVISTA_TRACE=FILE") and `reason`. The run asks at each pause.
  // Lines go out a block at a time, and at the end.
  virtual bool written(std::string* what, std::string* reason) = 0;
  // At the run's end: the last lines written, FILE put in place and closed.
  // False when the trace could not be written whole; standard error says so
  // unless `told` (the run has told that failure already), or written()
  // handed that failure on to be told.
  virtual bool finish(bool told) = 0;
};
