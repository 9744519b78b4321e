#pragma once
// A pseudo-terminal put in place of standard input for one test; the test
// types on its other side, and can hang it up by closing that side. The
// test's host (test_io()) forgets what standard input was, both when the
// terminal goes in and when it goes; a host of the test's own is made after it.

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/run_state.h"

class pty_stdin {
 public:
  pty_stdin() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (terminal_ < 0) return;
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(terminal_, STDIN_FILENO);
    test_io().system.keys_reset();
  }
  ~pty_stdin() {
    test_io().system.keys_reset();
    if (saved_stdin_ >= 0) {
      dup2(saved_stdin_, STDIN_FILENO);
      close(saved_stdin_);
    }
    if (terminal_ >= 0) close(terminal_);
    hang_up();
  }
  pty_stdin(const pty_stdin&) = delete;
  pty_stdin& operator=(const pty_stdin&) = delete;

  bool ok() const { return saved_stdin_ >= 0; }
  bool type(const std::string& bytes) {
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Closes the typing side: the terminal has hung up (once no forked child
  // holds a copy of it either; see forget_typing_side).
  void hang_up() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // In a forked child: lets go of its copy of the typing side, so that the
  // parent's hang_up reaches it.
  void forget_typing_side() { hang_up(); }
  // The terminal's settings now.
  struct termios modes() const {
    struct termios now = {};
    tcgetattr(terminal_, &now);
    return now;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
  int saved_stdin_ = -1;
};
