#include "platform/present/frames_file.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/host/fresh_file.h"
#include "platform/host/terminal.h"

struct temp_file {
  std::atomic<bool> held{false};  // a file of this name exists and is ours
  char path[temp_path_room];
};
static temp_file temps[temp_slots];
static_assert(std::atomic<bool>::is_always_lock_free, "read inside a signal handler");

static std::atomic<bool> process_ending{false};
static std::atomic<pid_t> handing_over{0};  // the thread inside a hand-over; 0: none
static_assert(std::atomic<pid_t>::is_always_lock_free);

static void remove_held_files() {
  process_ending.store(true);
  // The hand-over runs on another thread (which holds these signals off)
  // and ends within a write and a rename: waited for, up to a second for a
  // file system that hangs. A fault inside it comes here on its own thread,
  // which must not wait for itself.
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (pid_t in = handing_over.load(); in != 0 && in != gettid(); in = handing_over.load()) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > 1) break;
  }
  for (temp_file& t : temps)
    if (t.held.load()) unlink(t.path);
}

bool hand_over_begin() {
  handing_over.store(gettid());
  if (!process_ending.load()) return true;
  handing_over.store(0);
  return false;
}

void hand_over_end() { handing_over.store(0); }

static sigset_t before_hold;

void signals_hold() {
  static bool cleanup_given = false;
  if (!cleanup_given) terminal_on_ending_signal(remove_held_files);
  cleanup_given = true;
  ending_signals_hold(&before_hold);
}

void signals_release() { ending_signals_release(&before_hold); }

int temp_create(int slot, const char* dir, const char* name) {
  temp_file& t = temps[slot];
  signals_hold();
  const int fd = fresh_file_create(dir, name, t.path, sizeof t.path);
  const int error = errno;
  if (fd >= 0) t.held.store(true);
  signals_release();
  errno = error;
  return fd;
}

bool temp_commit(int slot, const char* path) {
  temp_file& t = temps[slot];
  if (rename(t.path, path) != 0) return false;
  t.held.store(false);
  return true;
}

void temp_discard(int slot) {
  temp_file& t = temps[slot];
  if (!t.held.load()) return;
  const int error = errno;
  unlink(t.path);
  t.held.store(false);
  errno = error;
}
