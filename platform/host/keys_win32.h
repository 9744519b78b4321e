#pragma once
// Keys from standard input on Windows: the console's key events
// (ReadConsoleInputW: arrows, Home, End and the page keys as their own codes,
// characters as a UTF-8 terminal sends them), or a pipe or file read byte by
// byte whose end is the end of input, a terminal's escape sequence being one
// key there too (key_sequence.h). The console's modes are never changed:
// key events come whatever its line and echo modes are. A pipe cannot be
// asked whether a byte waits everywhere (Wine's pipes from the POSIX side
// say nothing), so a thread of its own reads it, a byte at a time and only
// once a poll has asked for one.

struct pipe_reader;

#include <deque>
#include <memory>

#include "platform/host/host.h"

class win32_keys {
 public:
  ~win32_keys();
  // What standard input is, learnt on first ask.
  key_source source();
  void terminal_only();
  int poll();
  bool ended();
  void wait();
  void reset();

 private:
  void learn();
  int poll_console();
  int poll_script();
  int script_byte_within(int timeout_ms);
  int pipe_byte_within(int timeout_ms);
  static int script_byte(int timeout_ms, void* self);

  void* input_ = nullptr;  // the standard input handle
  bool pipe_ = false;      // a pipe, read by `reader_`
  std::shared_ptr<pipe_reader> reader_;  // shared with its thread, which may outlive the keys
  key_source source_ = key_source::unknown;
  bool terminal_only_ = false;
  int pushed_back_ = -1;          // a byte read while looking behind a lone ESC
  std::deque<int> queued_;        // the rest of one console key's bytes
  wchar_t high_surrogate_ = 0;    // the first half of a character past the BMP
};
