#include "platform/host/held_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/host/dos_path.h"
#include "platform/host/fresh_file.h"
#include "platform/host/terminal.h"

namespace {

struct held_file {
  std::atomic<bool> held{false};  // a file of this name exists and is ours
  char path[host_path_max + 64];
  char kept[host_path_max + 64];  // while the set is put in place: what its name held, kept aside
  bool placed = false;            // while the set is put in place: renamed to its path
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

int held_file_finish(size_t slot, int fd) {
  (void)slot;  // the file stays held either way
  int error = 0;
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A file system that cannot sync a file (a pipe, some network mounts)
    // says EINVAL: nothing more can be done there.
    if (errno != EINVAL) error = errno;
    break;
  }
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

namespace {

// The folder part of a host path, with its separator ("" for a bare name).
size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

int sync_folder(const char* path) {
  const size_t length = folder_length(path);
  char folder[host_path_max + 2];
  if (length == 0) {
    std::strcpy(folder, ".");
  } else {
    std::memcpy(folder, path, length);
    folder[length] = 0;
  }
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) error = errno;  // as for files
    break;
  }
  close(fd);
  return error;
}

// Syncs each folder of `paths` once.
int sync_folders(const char* const* paths, size_t count, size_t* failed) {
  for (size_t i = 0; i < count; ++i) {
    bool seen = false;
    const size_t length = folder_length(paths[i]);
    for (size_t j = 0; j < i && !seen; ++j)
      seen = folder_length(paths[j]) == length && std::strncmp(paths[i], paths[j], length) == 0;
    if (seen) continue;
    if (int error = sync_folder(paths[i])) {
      *failed = i;
      return error;
    }
  }
  return 0;
}

// Keeps what stands at `path` under a fresh hidden name beside it: a second
// link where the file system allows one (the name never stands empty),
// else the entry itself renamed. 0, or the errno.
int keep_aside(held_file& f, const char* path) {
  char prefix[host_path_max + 2];
  const size_t length = folder_length(path);
  std::memcpy(prefix, path, length);
  prefix[length] = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (!fresh_name(prefix, path + length, ".old", f.kept, sizeof f.kept)) return errno;
    if (linkat(AT_FDCWD, path, AT_FDCWD, f.kept, 0) == 0) return 0;
    if (errno == EEXIST) continue;
    if (renameat2(AT_FDCWD, path, AT_FDCWD, f.kept, RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) continue;
    // A file system without RENAME_NOREPLACE: the name is random.
    if ((errno == EINVAL || errno == ENOSYS) && rename(path, f.kept) == 0) return 0;
    return errno;
  }
  return EEXIST;
}

// Puts slot `f`, in place at `path`, back as it was; false where it cannot.
bool put_back(held_file& f, const char* path) {
  if (f.kept[0]) return rename(f.kept, path) == 0;
  return unlink(path) == 0;
}

}  // namespace

held_commit held_files_commit(const char* const* paths, size_t count) {
  held_file* set = files.load();
  signals_held hold;
  held_commit result;
  const int error = errno;
  result.error = sync_folders(paths, count, &result.failed);
  for (size_t i = 0; i < count; ++i) {
    set[i].kept[0] = 0;
    set[i].placed = false;
  }
  for (size_t i = 0; i < count && result.error == 0; ++i) {
    held_file& f = set[i];
    if (!f.held.load()) continue;
    struct stat st;
    if (lstat(paths[i], &st) == 0) {
      // A folder is never moved aside: a file cannot take its place.
      if (int kept = S_ISDIR(st.st_mode) ? EISDIR : keep_aside(f, paths[i])) {
        f.kept[0] = 0;
        result.error = kept;
        result.failed = i;
        break;
      }
    }
    if (rename(f.path, paths[i]) != 0) {
      result.error = errno;
      result.failed = i;
      // What was kept aside goes back; a second link is simply dropped.
      if (f.kept[0] && (lstat(paths[i], &st) == 0 ? unlink(f.kept) : rename(f.kept, paths[i])) != 0) {
        ++result.not_put_back;
        result.first_not_put_back = i;
      }
      f.kept[0] = 0;
      break;
    }
    f.held.store(false);
    f.placed = true;
  }
  if (result.error != 0) {
    for (size_t j = count; j-- > 0;) {
      if (!set[j].placed) continue;
      ++result.in_place;
      if (!put_back(set[j], paths[j])) {
        ++result.not_put_back;
        result.first_not_put_back = j;
      }
    }
    errno = error;
    return result;
  }
  for (size_t i = 0; i < count; ++i)
    if (set[i].kept[0]) unlink(set[i].kept);
  size_t ignored;
  sync_folders(paths, count, &ignored);  // the new names on the disk too
  result.done = true;
  errno = error;
  return result;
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
