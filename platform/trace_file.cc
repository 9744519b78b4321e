#include "platform/trace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/console.h"
#include "platform/host/dos_file.h"
#include "platform/host/dos_path.h"
#include "platform/host/fresh_file.h"
#include "platform/pc98/trace.h"
#include "platform/present/presenter.h"
#include "platform/host/terminal.h"

// Lines go out in pieces of whole lines no longer than a pipe takes at once,
// so that a pipe never holds a line cut short: a piece is written whole or
// not at all, also when a signal ends the process during its write.
constexpr size_t piece_max = PIPE_BUF;

struct file_identity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

static int fd = -1;
static bool own_file = false;             // made under temp_path, renamed over final_path at the end
static char temp_path[host_path_max + 64];
static char final_path[host_path_max];
static char setting[host_path_max + 32];  // "DATVISTA_TRACE=FILE", as messages name it
static file_identity folder;              // FILE's folder; with `base`, the name FILE
static char base[256];
static file_identity target;              // the file FILE named at start-up (a pipe, a device, an older trace)
static off_t whole_length = 0;            // the bytes of whole lines in an own file
static std::atomic<bool> flushing{false};
static int failure = 0;                   // the errno of the write that stopped the trace

static file_identity identity_of(const struct stat& st) { return {true, st.st_dev, st.st_ino}; }
static bool same(const file_identity& a, const struct stat& st) {
  return a.known && a.device == st.st_dev && a.inode == st.st_ino;
}

// FILE's folder ("." for a bare name) and name.
static bool split_file(const char* path, char* dir, size_t dir_cap, char* name, size_t name_cap) {
  const char* slash = std::strrchr(path, '/');
  const char* last = slash ? slash + 1 : path;
  if (!*last || std::strlen(last) >= name_cap) return false;
  std::snprintf(name, name_cap, "%s", last);
  if (!slash) return std::snprintf(dir, dir_cap, ".") > 0;
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  if (length >= dir_cap) return false;
  std::memcpy(dir, path, length);
  dir[length] = 0;
  return true;
}

// Writes `size` bytes or fails; SIGPIPE held off, so that a reader that quit
// is an EPIPE here rather than the end of the process (a SIGPIPE already
// pending for another write is left for that write's owner).
static bool write_piece(const char* data, size_t size) {
  sigset_t pipe_only, before, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  sigpending(&pending);
  const bool pipe_was_pending = sigismember(&pending, SIGPIPE) == 1;
  bool written = true;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      written = false;
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  const int error = errno;
  if (!written && error == EPIPE && !pipe_was_pending) {
    const struct timespec now = {0, 0};
    sigtimedwait(&pipe_only, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

// The length of the longest run of whole lines from `data` that fits a piece.
static size_t piece_length(const char* data, size_t size) {
  if (size <= piece_max) return size;
  size_t length = piece_max;
  while (length > 0 && data[length - 1] != '\n') --length;
  return length > 0 ? length : size;  // a line longer than a piece: whole at least
}

// The trace's flush: the block's lines out, piece by piece. The first write
// that fails stops the trace and tells the run, whose next key call ends it.
static void flush_lines() {
  size_t size;
  const char* data = trace_pending(&size);
  flushing.store(true);
  while (failure == 0 && size > 0) {
    const size_t length = piece_length(data, size);
    if (!write_piece(data, length)) {
      failure = errno;
      // Back to the last whole line; a pipe holds only whole pieces.
      if (own_file && ftruncate(fd, whole_length) != 0) {
      }
      presenter_fail(presenter_fault::trace_not_written, setting, std::strerror(failure));
      break;
    }
    if (own_file) whole_length += static_cast<off_t>(length);
    data += length;
    size -= length;
  }
  trace_pending_clear();
  flushing.store(false);
}

// A signal ends the process: the lines gathered so far go out (a pipe's only
// where it takes them now), then FILE is put in place. Lines that a flush
// under way was writing are cut back in an own file.
static void on_ending_signal() {
  if (fd < 0) return;
  if (failure == 0 && !flushing.load()) {
    if (!own_file) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t size;
    const char* data = trace_pending(&size);
    while (size > 0) {
      const size_t length = piece_length(data, size);
      ssize_t n = write(fd, data, length);
      if (n != static_cast<ssize_t>(length)) break;
      if (own_file) whole_length += static_cast<off_t>(length);
      data += length;
      size -= length;
    }
  }
  if (own_file) {
    if (ftruncate(fd, whole_length) != 0) {
    }
    rename(temp_path, final_path);
  }
}

// Opens FILE where it is a pipe or device, else makes it anew in its folder.
static bool make(const char* path, char* why, size_t why_size) {
  struct stat st;
  if (stat(path, &st) == 0) {
    target = identity_of(st);
    if (S_ISDIR(st.st_mode)) {
      std::snprintf(why, why_size, "%s", std::strerror(EISDIR));
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      fd = open(path, O_WRONLY | O_CLOEXEC);
      if (fd < 0) std::snprintf(why, why_size, "%s", std::strerror(errno));
      return fd >= 0;
    }
  }
  char dir[host_path_max];
  if (!split_file(path, dir, sizeof dir, base, sizeof base)) {
    std::snprintf(why, why_size, "%s", std::strerror(ENAMETOOLONG));
    return false;
  }
  fd = fresh_file_create(dir, base, temp_path, sizeof temp_path);
  if (fd < 0 || stat(dir, &st) != 0) {
    std::snprintf(why, why_size, "%s", std::strerror(errno));
    if (fd >= 0) {
      close(fd);
      unlink(temp_path);
      fd = -1;
    }
    return false;
  }
  folder = identity_of(st);
  own_file = true;
  return true;
}

// True where FILE's folder is the frames folder `frames_dir`.
static bool in_frames_folder(const char* path, const char* frames_dir) {
  char dir[host_path_max];
  char name[256];
  struct stat a, b;
  return frames_dir && split_file(path, dir, sizeof dir, name, sizeof name) && stat(dir, &a) == 0 &&
         stat(frames_dir, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static void finish_at_exit() { trace_file_finish(); }

bool trace_file_open(const char* path, const char* frames_dir, char* why, size_t why_size) {
  if (!path) return true;
  if (std::strlen(path) >= sizeof final_path) {
    std::snprintf(why, why_size, "%s", std::strerror(ENAMETOOLONG));
    return false;
  }
  if (in_frames_folder(path, frames_dir)) {
    std::snprintf(why, why_size, "is in the frames folder %s, where it would meet the frames", frames_dir);
    return false;
  }
  if (!make(path, why, why_size)) return false;
  std::strcpy(final_path, path);
  std::snprintf(setting, sizeof setting, "DATVISTA_TRACE=%s", path);
  whole_length = 0;
  failure = 0;
  trace_write_to(flush_lines);
  terminal_on_ending_signal(on_ending_signal);
  presenter_on_settle(trace_flush);
  dos_reserve_file(trace_file_names, "is the trace file (DATVISTA_TRACE)");
  std::atexit(finish_at_exit);
  return true;
}

bool trace_file_names(const char* host_path) {
  if (fd < 0) return false;
  struct stat st;
  if (stat(host_path, &st) == 0 && same(target, st)) return true;
  char dir[host_path_max];
  char name[256];
  return own_file && split_file(host_path, dir, sizeof dir, name, sizeof name) && std::strcmp(name, base) == 0 &&
         stat(dir, &st) == 0 && same(folder, st);
}

bool trace_file_finish() {
  if (fd < 0) return failure == 0;
  trace_flush();
  trace_write_to(nullptr);
  int error = failure;
  if (close(fd) != 0 && error == 0) error = errno;
  fd = -1;
  if (own_file && rename(temp_path, final_path) != 0 && error == 0) {
    error = errno;
    unlink(temp_path);
  }
  own_file = false;
  if (error == 0) return true;
  const presenter_failure& told = presenter_failed();
  if (!(presenter_failure_told() && told.fault == presenter_fault::trace_not_written))
    console_error_line(setting, std::strerror(error));
  failure = error;
  return false;
}
