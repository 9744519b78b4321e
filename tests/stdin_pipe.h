#pragma once
// A pipe put in place of standard input for one test; the test sends keys
// into it. The test's host (test_io()) forgets what standard input was, both
// when the pipe goes in and when it goes; a host of the test's own is made
// after it.

#include <unistd.h>

#include <cstddef>

#include "tests/run_state.h"

class stdin_pipe {
 public:
  stdin_pipe() {
    int ends[2];
    if (pipe(ends) != 0) return;
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    write_end_ = ends[1];
    test_io().system.keys_reset();
  }
  ~stdin_pipe() {
    close_writer();
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    test_io().system.keys_reset();
  }
  stdin_pipe(const stdin_pipe&) = delete;
  stdin_pipe& operator=(const stdin_pipe&) = delete;

  bool ok() const { return write_end_ >= 0; }
  void send(const char* bytes, size_t size) {
    if (write(write_end_, bytes, size) != static_cast<ssize_t>(size)) close_writer();
  }
  void send(char key) { send(&key, 1); }
  void close_writer() {
    if (write_end_ >= 0) close(write_end_);
    write_end_ = -1;
  }

 private:
  int saved_stdin_ = -1;
  int write_end_ = -1;
};
