#include "platform/host/held_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "platform/host/dos_path.h"
#include "platform/host/fresh_file.h"
#include "platform/host/terminal.h"

namespace {

struct held_file {
  std::atomic<bool> held{false};  // a file of this name exists and is ours
  char path[host_path_max + 64];
};
static_assert(std::atomic<bool>::is_always_lock_free, "read inside a signal handler");

// The set, published for the signal handler: a pointer and a count it reads
// without locks, replaced only while no file is held.
std::unique_ptr<held_file[]> owned;
std::atomic<held_file*> files{nullptr};
std::atomic<size_t> file_count{0};

void remove_held() {
  held_file* set = files.load();
  const size_t count = file_count.load();
  for (size_t i = 0; set && i < count; ++i)
    if (set[i].held.load()) unlink(set[i].path);
}

// Signals that end the process wait while a file is made or a batch renamed,
// so that none finds a file made but not yet held, or half the batch in place.
// The faults an instruction raises come whatever the mask says.
struct signals_held {
  sigset_t before;
  signals_held() {
    sigset_t all;
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) sigdelset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, &before);
  }
  ~signals_held() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};

}  // namespace

void held_files_reserve(size_t count) {
  terminal_on_ending_signal(remove_held);
  signals_held hold;
  file_count.store(0);
  files.store(nullptr);
  owned.reset(count ? new held_file[count] : nullptr);
  files.store(owned.get());
  file_count.store(count);
}

int held_file_create(size_t slot, const char* dir, const char* name) {
  held_file& f = files.load()[slot];
  signals_held hold;
  const int fd = fresh_file_create(dir, name, f.path, sizeof f.path);
  if (fd >= 0) f.held.store(true);
  return fd;
}

bool held_files_rename_all(const char* const* paths, size_t count, size_t* failed) {
  held_file* set = files.load();
  signals_held hold;
  for (size_t i = 0; i < count; ++i) {
    if (!set[i].held.load()) continue;
    if (rename(set[i].path, paths[i]) != 0) {
      *failed = i;
      return false;
    }
    set[i].held.store(false);
  }
  return true;
}

void held_files_remove_all() {
  held_file* set = files.load();
  const size_t count = file_count.load();
  const int error = errno;
  for (size_t i = 0; set && i < count; ++i) {
    if (!set[i].held.load()) continue;
    unlink(set[i].path);
    set[i].held.store(false);
  }
  errno = error;
}
