#include "platform/ml_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

// What standard input turned out to be on first use.
enum class key_source { unknown, terminal, stream, ended };

constexpr int key_escape = 27;
constexpr int special_key = 0;        // what a terminal's escape sequence gives
constexpr int sequence_gap_ms = 25;   // a sequence's bytes follow its ESC within this
constexpr int wait_slice_ms = 100;    // longest single block in key_wait_for_input

static key_source source = key_source::unknown;
static int pushed_back = -1;  // a byte read while looking behind a lone ESC
static std::atomic<unsigned long> waits_entered{0};

// Terminal settings; the signal handlers read them too.
static struct termios saved_termios;
static struct termios raw_termios;
static volatile sig_atomic_t raw_active = 0;

constexpr int restored_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr int restored_signal_count = sizeof restored_signals / sizeof restored_signals[0];
static struct sigaction previous_actions[restored_signal_count];
static bool handlers_installed = false;

// Job control only stops a background process for touching its controlling
// terminal; a terminal that is not ours (no foreground group to ask) is free.
static bool in_foreground() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == getpgrp();
}

static void enter_raw() {
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios) == 0) raw_active = 1;
}

static void restore_terminal() {
  if (raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    raw_active = 0;
  }
}

// Gives the terminal back, then lets the signal take its earlier action
// (ending or stopping the process). After a stop the raw mode comes back,
// unless the process now runs in the background, where the terminal must not
// be touched; the next poll in the foreground takes it up again.
static void on_signal(int sig) {
  int saved_errno = errno;
  bool was_raw = raw_active != 0;
  restore_terminal();
  int i = 0;
  while (restored_signals[i] != sig) ++i;
  struct sigaction ours;
  sigaction(sig, &previous_actions[i], &ours);
  sigset_t only_this;
  sigemptyset(&only_this);
  sigaddset(&only_this, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
  sigaction(sig, &ours, nullptr);
  if (was_raw && in_foreground()) enter_raw();
  errno = saved_errno;
}

static void install_restorers() {
  if (handlers_installed) return;
  handlers_installed = true;
  std::atexit(restore_terminal);
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < restored_signal_count; ++i) {
    sigaction(restored_signals[i], nullptr, &previous_actions[i]);
    // A signal the caller chose to ignore stays ignored.
    if (previous_actions[i].sa_handler != SIG_IGN) sigaction(restored_signals[i], &action, nullptr);
  }
}

static void learn_source() {
  if (fcntl(STDIN_FILENO, F_GETFL) == -1) {
    source = key_source::ended;
  } else if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
    source = key_source::terminal;
    raw_termios = saved_termios;
    // No line editing and no echo; ISIG stays so that Ctrl-C still interrupts.
    raw_termios.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw_termios.c_cc[VMIN] = 0;
    raw_termios.c_cc[VTIME] = 0;
    install_restorers();
  } else {
    source = key_source::stream;
  }
}

// The events standard input shows within `timeout_ms`; 0 for none.
static short poll_input(int timeout_ms) {
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return 0;
  return fd.revents;
}

// A pipe or file: one byte per key, the end of it ends the input.
static int poll_stream() {
  short events = poll_input(0);
  if (events & POLLNVAL) {
    source = key_source::ended;
    return -1;
  }
  if (!(events & (POLLIN | POLLHUP | POLLERR))) return -1;
  unsigned char byte;
  ssize_t got = read(STDIN_FILENO, &byte, 1);
  if (got == 1) return byte;
  if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) source = key_source::ended;
  return -1;
}

// One byte of the terminal that arrives within `timeout_ms`, or -1.
static int terminal_byte_within(int timeout_ms) {
  short events = poll_input(timeout_ms);
  if (events & POLLNVAL) {
    source = key_source::ended;
    return -1;
  }
  if (events & POLLIN) {
    unsigned char byte;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EIO) source = key_source::ended;  // the terminal hung up
    return -1;
  }
  if (events & (POLLHUP | POLLERR)) source = key_source::ended;
  return -1;
}

// After an ESC: a CSI (ESC [ ... final) or SS3 (ESC O final) sequence that
// follows at once is a special key; otherwise the ESC stands alone.
static int after_escape() {
  int next = terminal_byte_within(sequence_gap_ms);
  if (next != '[' && next != 'O') {
    pushed_back = next;
    return key_escape;
  }
  if (next == 'O') {
    terminal_byte_within(sequence_gap_ms);
    return special_key;
  }
  int byte = terminal_byte_within(sequence_gap_ms);
  while (byte >= 0x20 && byte <= 0x3F) byte = terminal_byte_within(sequence_gap_ms);
  if (byte >= 0 && (byte < 0x40 || byte > 0x7E)) pushed_back = byte;  // not part of it
  return special_key;
}

static int poll_terminal() {
  if (!raw_active) {
    // A background process must not touch the terminal: it would be stopped.
    if (!in_foreground()) return -1;
    enter_raw();
  }
  int byte = terminal_byte_within(0);
  return byte == key_escape ? after_escape() : byte;
}

int ml_key_poll() {
  if (source == key_source::unknown) learn_source();
  if (pushed_back >= 0) {
    int key = pushed_back;
    pushed_back = -1;
    return key;
  }
  switch (source) {
    case key_source::terminal:
      return poll_terminal();
    case key_source::stream:
      return poll_stream();
    default:
      return -1;
  }
}

bool key_input_ended() { return source == key_source::ended && pushed_back < 0; }

void key_wait_for_input() {
  ++waits_entered;
  if (source == key_source::unknown) learn_source();
  if (source == key_source::ended || pushed_back >= 0) return;
  if (source == key_source::terminal && !raw_active) {
    // In the background input shows as waiting but cannot be read: just sleep.
    poll(nullptr, 0, wait_slice_ms);
    return;
  }
  poll_input(wait_slice_ms);
}

void keys_reset() {
  restore_terminal();
  source = key_source::unknown;
  pushed_back = -1;
  waits_entered = 0;
}

unsigned long key_waits_entered() { return waits_entered; }
