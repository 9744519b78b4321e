#pragma once
// Test helpers: a pipe put in place of standard input, and waiting for the key
// layer to begin a wait so that a key sent then is the answer to it.

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/ml_keys.h"

class stdin_pipe {
 public:
  stdin_pipe() {
    int ends[2];
    if (pipe(ends) != 0) return;
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    write_end_ = ends[1];
    keys_reset();
  }
  ~stdin_pipe() {
    close_writer();
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    keys_reset();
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

// True once the key layer has entered a wait (false after a generous while).
inline bool wait_until_key_wait_begins() {
  for (int i = 0; i < 10000; ++i) {
    if (key_waits_entered() > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}
