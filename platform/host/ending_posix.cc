#include "platform/host/ending_posix.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Every signal whose default action ends the process, and the stop typed at
// the keyboard: each gives the terminal back first.
constexpr int caught_signals[] = {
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

static_assert(std::atomic<bool>::is_always_lock_free, "read inside a signal handler");
static_assert(std::atomic<void*>::is_always_lock_free, "read inside a signal handler");

// The held files and the hooks are lists that only grow: a node is taken
// again once let go, never freed, so the handler can walk them without locks
// while other threads add to them.
struct held_file {
  std::atomic<bool> held{false};
  int dir_fd = -1;
  char temp_name[256] = {};
  char final_name[256] = {};
  held_file* next = nullptr;
};

struct hook_node {
  std::atomic<bool> live{false};
  ending_hook hook = nullptr;
  void* context = nullptr;
  std::atomic<hook_node*> next{nullptr};
};

static std::atomic<held_file*> held_files{nullptr};
static std::atomic<hook_node*> hooks{nullptr};
static std::mutex lists_lock;  // adding and taking nodes; never in the handler

static std::atomic<bool> process_ending{false};
static std::atomic<long> stepping{0};  // the thread inside a step; 0: none
static_assert(std::atomic<long>::is_always_lock_free);

// Terminal settings.
static struct termios saved_termios;
static struct termios raw_termios;
static volatile sig_atomic_t terminal_kept = 0;
static volatile sig_atomic_t raw_active = 0;

static struct sigaction previous_actions[NSIG];
static bool exit_restore_given = false;
static std::atomic<bool> handlers_in{false};

static long thread_number() { return static_cast<long>(syscall(SYS_gettid)); }

held_file* ending_hold(int dir_fd, const char* temp_name, const char* final_name) {
  if (std::strlen(temp_name) >= sizeof held_file::temp_name || std::strlen(final_name) >= sizeof held_file::final_name)
    return nullptr;
  std::lock_guard<std::mutex> lock(lists_lock);
  held_file* node = held_files.load();
  while (node && node->held.load()) node = node->next;
  if (!node) {
    node = new (std::nothrow) held_file;
    if (!node) return nullptr;
    node->next = held_files.load();
    held_files.store(node);
  }
  node->dir_fd = dir_fd;
  std::strcpy(node->temp_name, temp_name);
  std::strcpy(node->final_name, final_name);
  node->held.store(true);
  return node;
}

void ending_let_go(held_file* file) {
  std::lock_guard<std::mutex> lock(lists_lock);
  file->held.store(false);
}

int ending_folder(const held_file* file) { return file->dir_fd; }
const char* ending_temp_name(const held_file* file) { return file->temp_name; }
const char* ending_final_name(const held_file* file) { return file->final_name; }

void ending_add_hook(ending_hook hook, void* context) {
  std::lock_guard<std::mutex> lock(lists_lock);
  hook_node* free_node = nullptr;
  hook_node* tail = nullptr;
  for (hook_node* n = hooks.load(); n; n = n->next.load()) {
    if (n->live.load() && n->hook == hook && n->context == context) return;
    if (!n->live.load() && !free_node) free_node = n;
    tail = n;
  }
  if (!free_node) {
    free_node = new (std::nothrow) hook_node;
    if (!free_node) return;
    // Added at the end, so that hooks run in the order they came.
    if (tail) {
      tail->next.store(free_node);
    } else {
      hooks.store(free_node);
    }
  }
  free_node->hook = hook;
  free_node->context = context;
  free_node->live.store(true);
}

void ending_remove_hook(ending_hook hook, void* context) {
  std::lock_guard<std::mutex> lock(lists_lock);
  for (hook_node* n = hooks.load(); n; n = n->next.load())
    if (n->live.load() && n->hook == hook && n->context == context) n->live.store(false);
}

bool ending_step_begin() {
  stepping.store(thread_number());
  if (!process_ending.load()) return true;
  stepping.store(0);
  return false;
}

void ending_step_end() { stepping.store(0); }

// Every signal that may end the process, but the faults an instruction raises.
static sigset_t ending_signals() {
  sigset_t all;
  sigfillset(&all);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) sigdelset(&all, sig);
  return all;
}

ending_signals_held::ending_signals_held() {
  const sigset_t all = ending_signals();
  pthread_sigmask(SIG_BLOCK, &all, &before_);
}

void ending_signals_hold_here() {
  const sigset_t all = ending_signals();
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

ending_signals_held::~ending_signals_held() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

bool ending_in_foreground() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == getpgrp();
}

static void enter_raw() {
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios) == 0) raw_active = 1;
}

void ending_terminal_restore() {
  if (raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    raw_active = 0;
  }
}

void ending_keep_terminal(const struct termios& saved, const struct termios& raw) {
  saved_termios = saved;
  raw_termios = raw;
  terminal_kept = 1;
}

bool ending_terminal_raw() {
  if (!terminal_kept) return false;
  if (!raw_active) {
    ending_install();
    enter_raw();
  }
  return raw_active != 0;
}

bool ending_terminal_is_raw() { return raw_active != 0; }

// The hooks run; the files still held, removed. A step under way on another
// thread (which holds these signals off) ends within a write and a rename:
// waited for, up to a second for a file system that hangs; a fault inside it
// comes here on its own thread, which must not wait for itself.
static void end_from_outside() {
  process_ending.store(true);
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const long self = thread_number();
  for (long in = stepping.load(); in != 0 && in != self; in = stepping.load()) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > 1) break;
  }
  // The hooks first: one may put its file in place (a trace) before the
  // files still held go.
  for (hook_node* n = hooks.load(); n; n = n->next.load())
    if (n->live.load()) n->hook(n->context);
  for (held_file* f = held_files.load(); f; f = f->next)
    if (f->held.load()) unlinkat(f->dir_fd, f->temp_name, 0);
}

// A fault the processor raised (not one sent by kill or raise) comes again
// when the handler returns, the faulting instruction being run once more.
static bool repeats_on_return(int sig, const siginfo_t* info) {
  bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
  return fault && info && info->si_code > 0;
}

// Cleans up and gives the terminal back, then lets the signal take its
// earlier action (ending or stopping the process). After a stop the raw mode
// comes back, unless the process now runs in the background, where the
// terminal must not be touched; the next poll in the foreground takes it up.
static void on_signal(int sig, siginfo_t* info, void*) {
  int saved_errno = errno;
  if (sig != SIGTSTP) end_from_outside();
  bool was_raw = raw_active != 0;
  ending_terminal_restore();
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
  if (was_raw && ending_in_foreground()) enter_raw();
  errno = saved_errno;
}

static void install_one(int sig, const struct sigaction& action) {
  struct sigaction now;
  sigaction(sig, nullptr, &now);
  bool ours = (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_signal;
  // A signal the caller chose to ignore stays ignored.
  bool ignored = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
  if (ours || ignored) return;
  previous_actions[sig] = now;
  sigaction(sig, &action, nullptr);
}

void ending_install() {
  if (!exit_restore_given) std::atexit(ending_terminal_restore);
  exit_restore_given = true;
  struct sigaction action = {};
  action.sa_sigaction = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  for (int sig : caught_signals) install_one(sig, action);
  // Real-time signals end the process too when nothing handles them.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install_one(sig, action);
  handlers_in.store(true);
}

void ending_installed() {
  if (!handlers_in.load()) ending_install();
}
