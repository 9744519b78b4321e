#include "platform/host/keys_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/ending_posix.h"
#include "platform/host/key_codes.h"
#include "platform/host/key_sequence.h"

constexpr int wait_slice_ms = 100;  // longest single block in wait()

// Takes the terminal on standard input: learns its settings, changing
// nothing; the raw mode is entered on the first poll. False when standard
// input is not a terminal.
static bool take_terminal() {
  struct termios saved;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  struct termios raw = saved;
  // No line editing and no echo; ISIG stays so that Ctrl-C still interrupts.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ending_keep_terminal(saved, raw);
  return true;
}

void stdin_keys::learn() {
  if (fcntl(STDIN_FILENO, F_GETFL) == -1) {
    source_ = key_source::ended;
  } else if (take_terminal()) {
    source_ = key_source::terminal;
  } else {
    // Never read: as far as keys go, it has ended.
    source_ = terminal_only_ ? key_source::ended : key_source::script;
  }
}

key_source stdin_keys::source() {
  if (source_ == key_source::unknown) learn();
  return source_;
}

void stdin_keys::terminal_only() {
  terminal_only_ = true;
  if (source_ == key_source::script) source_ = key_source::ended;
}

// The events standard input shows within `timeout_ms`; 0 for none.
static short poll_input(int timeout_ms) {
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return 0;
  return fd.revents;
}

// One byte of the terminal that arrives within `timeout_ms`, or -1.
int stdin_keys::terminal_byte_within(int timeout_ms) {
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  if (::poll(&fd, 1, timeout_ms) <= 0) return -1;
  if (fd.revents & POLLNVAL) {
    hung_up_ = true;
    return -1;
  }
  if (fd.revents & POLLIN) {
    unsigned char byte;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    // In raw mode a read of nothing is also "no key yet"; beside a hang-up it
    // is the end, since such a terminal reads nothing for ever.
    bool hung_up = (fd.revents & (POLLHUP | POLLERR)) != 0;
    bool failed = got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    if ((got == 0 && hung_up) || (failed && (hung_up || errno == EIO))) hung_up_ = true;
    return -1;
  }
  if (fd.revents & (POLLHUP | POLLERR)) hung_up_ = true;
  return -1;
}

// A pipe or file: the next byte that comes within `timeout_ms`, or -1; the
// end of it ends the input.
int stdin_keys::script_byte_within(int timeout_ms) {
  short events = poll_input(timeout_ms);
  if (events & POLLNVAL) {
    source_ = key_source::ended;
    return -1;
  }
  if (!(events & (POLLIN | POLLHUP | POLLERR))) return -1;
  unsigned char byte;
  ssize_t got = read(STDIN_FILENO, &byte, 1);
  if (got == 1) return byte;
  if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) source_ = key_source::ended;
  return -1;
}

int stdin_keys::terminal_byte(int timeout_ms, void* self) {
  return static_cast<stdin_keys*>(self)->terminal_byte_within(timeout_ms);
}

int stdin_keys::script_byte(int timeout_ms, void* self) {
  return static_cast<stdin_keys*>(self)->script_byte_within(timeout_ms);
}

int stdin_keys::poll_terminal() {
  int byte = pushed_back_;
  pushed_back_ = -1;
  if (byte < 0) {
    // A byte held back behind an ESC still comes after a hang-up.
    if (hung_up_) return -1;
    if (!ending_terminal_is_raw()) {
      // A background process must not touch the terminal: it would be stopped.
      if (!ending_in_foreground()) return -1;
      ending_terminal_raw();
    }
    byte = terminal_byte_within(0);
  }
  // An ESC read behind a lone ESC may begin a sequence too.
  return byte == key_escape ? escape_read(terminal_byte, this, &pushed_back_) : byte;
}

// One byte per key, but a terminal's sequence (a script that replays what
// was typed) is one key there too.
int stdin_keys::poll_script() {
  int byte = pushed_back_;
  pushed_back_ = -1;
  if (byte < 0) byte = script_byte_within(0);
  return byte == key_escape ? escape_read(script_byte, this, &pushed_back_) : byte;
}

int stdin_keys::poll() {
  switch (source()) {
    case key_source::terminal:
      return poll_terminal();
    case key_source::script:
      return poll_script();
    default:
      return -1;
  }
}

bool stdin_keys::ended() {
  if (source_ == key_source::unknown) learn();
  return source_ == key_source::ended || (hung_up_ && pushed_back_ < 0);
}

void stdin_keys::wait() {
  if (ended() || pushed_back_ >= 0) return;
  if (source_ == key_source::terminal && !ending_terminal_is_raw() && !ending_in_foreground()) {
    // In the background input shows as waiting but cannot be read: just sleep.
    ::poll(nullptr, 0, wait_slice_ms);
    return;
  }
  poll_input(wait_slice_ms);
}

void stdin_keys::reset() {
  ending_terminal_restore();
  source_ = key_source::unknown;
  hung_up_ = false;
  terminal_only_ = false;
  pushed_back_ = -1;
}
