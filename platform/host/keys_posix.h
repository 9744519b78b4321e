#pragma once
// Keys from standard input on a POSIX host: a terminal in raw, non-blocking
// mode (taken on first use, given back on every way out), or a pipe or file
// read byte by byte whose end is the end of input; on both a special key's
// escape sequence is one key (key_sequence.h).

#include "platform/host/host.h"

class stdin_keys {
 public:
  // What standard input is, learnt on first ask.
  key_source source();
  void terminal_only();
  int poll();
  bool ended();
  void wait();
  void reset();

 private:
  void learn();
  int poll_terminal();
  int poll_script();
  int terminal_byte_within(int timeout_ms);
  int script_byte_within(int timeout_ms);
  static int terminal_byte(int timeout_ms, void* self);
  static int script_byte(int timeout_ms, void* self);

  key_source source_ = key_source::unknown;
  bool hung_up_ = false;        // the terminal hung up: no byte will come
  bool terminal_only_ = false;  // a pipe or file is not to be read
  int pushed_back_ = -1;        // a byte read while looking behind a lone ESC
};
