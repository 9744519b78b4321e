#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

#include "platform/host/key_codes.h"
#include "platform/host/key_sequence.h"

static int pushed_back = -1;  // a byte read while looking behind a lone ESC

// Terminal settings; the signal handlers read them too.
static struct termios saved_termios;
static struct termios raw_termios;
static volatile sig_atomic_t raw_active = 0;

// Every signal whose default action ends the process, and the stop typed at
// the keyboard: each gives the terminal back first.
constexpr int restored_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTSTP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
static struct sigaction previous_actions[NSIG];
static bool handlers_installed = false;

// Run first when a signal is about to end the process (not on a stop), in
// the order they were given.
constexpr int max_cleanups = 4;
static void (*volatile ending_cleanups[max_cleanups])() = {};

// Job control only stops a background process for touching its controlling
// terminal; a terminal that is not ours (no foreground group to ask) is free.
static bool in_foreground() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == getpgrp();
}

static void enter_raw() {
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios) == 0) raw_active = 1;
}

void terminal_restore() {
  if (raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    raw_active = 0;
  }
  pushed_back = -1;
}

// A fault the processor raised (not one sent by kill or raise) comes again
// when the handler returns, the faulting instruction being run once more.
static bool repeats_on_return(int sig, const siginfo_t* info) {
  bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
  return fault && info && info->si_code > 0;
}

// Gives the terminal back, then lets the signal take its earlier action
// (ending or stopping the process). After a stop the raw mode comes back,
// unless the process now runs in the background, where the terminal must not
// be touched; the next poll in the foreground takes it up again.
static void on_signal(int sig, siginfo_t* info, void*) {
  int saved_errno = errno;
  if (sig != SIGTSTP) {
    for (auto cleanup : ending_cleanups)
      if (cleanup) cleanup();
  }
  bool was_raw = raw_active != 0;
  if (raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    raw_active = 0;
  }
  struct sigaction ours;
  sigaction(sig, &previous_actions[sig], &ours);
  if (repeats_on_return(sig, info)) {
    errno = saved_errno;
    return;  // the fault comes again, under the earlier action
  }
  sigset_t only_this;
  sigemptyset(&only_this);
  sigaddset(&only_this, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
  sigaction(sig, &ours, nullptr);
  if (was_raw && in_foreground()) enter_raw();
  errno = saved_errno;
}

static void install_restorer(int sig, const struct sigaction& action) {
  struct sigaction now;
  sigaction(sig, nullptr, &now);
  bool ours = (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_signal;
  // A signal the caller chose to ignore stays ignored.
  bool ignored = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
  if (ours || ignored) return;
  previous_actions[sig] = now;
  sigaction(sig, &action, nullptr);
}

// Before the terminal is first made raw, and again each time, for a signal
// whose action was set since.
static void install_restorers() {
  if (!handlers_installed) std::atexit(terminal_restore);
  handlers_installed = true;
  struct sigaction action = {};
  action.sa_sigaction = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  for (int sig : restored_signals) install_restorer(sig, action);
  // Real-time signals end the process too when nothing handles them.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install_restorer(sig, action);
}

void terminal_on_ending_signal(void (*cleanup)()) {
  for (auto& slot : ending_cleanups) {
    if (slot == cleanup) break;
    if (!slot) {
      slot = cleanup;
      break;
    }
  }
  install_restorers();
}

void ending_signals_hold(sigset_t* before) {
  sigset_t held;
  sigfillset(&held);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) sigdelset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, before);
}

void ending_signals_release(const sigset_t* before) { pthread_sigmask(SIG_SETMASK, before, nullptr); }

bool terminal_take() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_termios) != 0) return false;
  raw_termios = saved_termios;
  // No line editing and no echo; ISIG stays so that Ctrl-C still interrupts.
  raw_termios.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw_termios.c_cc[VMIN] = 0;
  raw_termios.c_cc[VTIME] = 0;
  return true;
}

bool terminal_has_pending() { return pushed_back >= 0; }

bool terminal_readable() { return raw_active || in_foreground(); }

// One byte of the terminal that arrives within `timeout_ms`, or -1.
static int terminal_byte_within(int timeout_ms, bool* ended) {
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return -1;
  if (fd.revents & POLLNVAL) {
    *ended = true;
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
    if ((got == 0 && hung_up) || (failed && (hung_up || errno == EIO))) *ended = true;
    return -1;
  }
  if (fd.revents & (POLLHUP | POLLERR)) *ended = true;
  return -1;
}

// terminal_byte_within for escape_read, which passes `ended` through.
static int sequence_byte(int timeout_ms, void* ended) {
  return terminal_byte_within(timeout_ms, static_cast<bool*>(ended));
}

int terminal_key_poll(bool* ended) {
  int byte = pushed_back;
  pushed_back = -1;
  if (byte < 0) {
    if (!raw_active) {
      // A background process must not touch the terminal: it would be stopped.
      if (!in_foreground()) return -1;
      install_restorers();
      enter_raw();
    }
    byte = terminal_byte_within(0, ended);
  }
  // An ESC read behind a lone ESC may begin a sequence too.
  return byte == key_escape ? escape_read(sequence_byte, ended, &pushed_back) : byte;
}
