#include "platform/host/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/dos_path.h"
#include "platform/host/fresh_file.h"
#include "platform/host/terminal.h"

FILE* dos_fopen(const char* dos_path, const char* mode) {
  char host[host_path_max];
  if (!to_host_path(dos_path, host, sizeof host)) return nullptr;
  return std::fopen(host, mode);
}

bool dos_file_id(FILE* file, host_file_id* id) {
  struct stat st;
  if (!file || fstat(fileno(file), &st) != 0) return false;
  *id = host_file_id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

static bool is_kept(const struct stat& st, const host_file_id* keep) {
  return keep && static_cast<uint64_t>(st.st_dev) == keep->device && static_cast<uint64_t>(st.st_ino) == keep->inode;
}

static dos_create_fn create_hook = nullptr;
static bool (*reserved_names)(const char* host_path) = nullptr;
static const char* reserved_why = "";

void dos_reserve_file(bool (*names)(const char* host_path), const char* why) {
  reserved_names = names;
  reserved_why = why ? why : "";
}

void dos_set_create_hook(dos_create_fn hook) { create_hook = hook; }

// The one file dos_create made and dos_create_end has not ended yet, by its
// folder (held open, so that a folder path that leaves no room for the
// temporary name's length still takes the file) and its names there. A
// signal handler reads `made_held`, `made_dir` and `made_temp`: they are
// written only while the signals are held off or `made_held` is false.
static FILE* made_file = nullptr;
static std::atomic<bool> made_held{false};
static int made_dir = -1;
static char made_temp[320];  // ".NAME.TAG.part" of a name of up to 255 bytes
static char made_name[256];
static_assert(std::atomic<bool>::is_always_lock_free, "read inside a signal handler");

static void remove_made_file() {
  if (made_held.load()) unlinkat(made_dir, made_temp, 0);
}

// Forgets the file made, removing it unless it was placed; errno kept.
static void forget_made_file(bool remove) {
  const int error = errno;
  if (remove && made_held.load()) unlinkat(made_dir, made_temp, 0);
  made_held.store(false);
  if (made_dir >= 0) close(made_dir);
  made_dir = -1;
  made_file = nullptr;
  errno = error;
}

// Opens the folder of a host path ("." for a bare name, "/" at the root);
// the name after it in `name`.
static int open_folder_of(const char* host, const char** name) {
  const char* slash = std::strrchr(host, '/');
  *name = slash ? slash + 1 : host;
  if (!slash) return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  char dir[host_path_max];
  const size_t length = slash == host ? 1 : static_cast<size_t>(slash - host);
  std::memcpy(dir, host, length);
  dir[length] = 0;
  return open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FILE* dos_create(const char* dos_path, const host_file_id* keep) {
  char host[host_path_max];
  if (!to_host_path(dos_path, host, sizeof host)) return nullptr;
  if (create_hook) return create_hook(host);
  // The refusals hold for the name, and for what a link there names.
  if (reserved_names && reserved_names(host)) {
    errno = dos_error_reserved;
    return nullptr;
  }
  struct stat st;
  if (stat(host, &st) == 0) {
    const int refused = is_kept(st, keep) ? EEXIST : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (refused != 0) {
      errno = refused;
      return nullptr;
    }
  }
  if (made_file) dos_create_end(made_file, false);
  static bool cleanup_given = false;
  if (!cleanup_given) terminal_on_ending_signal(remove_made_file);
  cleanup_given = true;
  const char* name = nullptr;
  const int dir = open_folder_of(host, &name);
  if (dir < 0) return nullptr;
  if (std::strlen(name) >= sizeof made_name) {
    close(dir);
    errno = ENAMETOOLONG;
    return nullptr;
  }
  std::memcpy(made_name, name, std::strlen(name) + 1);
  sigset_t before;
  ending_signals_hold(&before);
  made_dir = dir;
  const int fd = fresh_file_create_at(dir, name, made_temp, sizeof made_temp);
  const int error = errno;
  if (fd >= 0) made_held.store(true);
  ending_signals_release(&before);
  if (fd < 0) {
    forget_made_file(false);
    errno = error;
    return nullptr;
  }
  made_file = fdopen(fd, "wb");
  if (!made_file) {
    const int open_error = errno;
    close(fd);
    forget_made_file(true);
    errno = open_error;
  }
  return made_file;
}

bool dos_create_owns(FILE* file) { return file && file == made_file; }

create_end dos_create_end(FILE* file, bool whole) {
  const int before = errno;
  if (file != made_file) {
    // A file of the test seam: only closed.
    const bool closed = std::fclose(file) == 0;
    if (!whole) errno = before;
    return whole && closed ? create_end::placed : create_end::not_written;
  }
  const bool closed = std::fclose(file) == 0;
  if (whole && closed && renameat(made_dir, made_temp, made_dir, made_name) == 0) {
    forget_made_file(false);
    return create_end::placed;
  }
  forget_made_file(true);
  if (!whole) {
    errno = before;
    return create_end::not_written;
  }
  return closed ? create_end::not_placed : create_end::not_written;
}

const char* dos_error_text(int error) {
  if (error == EEXIST) return "is the archive being read";
  if (error == dos_error_reserved) return reserved_why;
  return std::strerror(error != 0 ? error : EIO);
}

bool dos_file_size(const char* dos_path, int64_t* size) {
  char host[host_path_max];
  struct stat st;
  if (!to_host_path(dos_path, host, sizeof host) || stat(host, &st) != 0) return false;
  *size = st.st_size;
  return true;
}

int dos_open_read(const char* dos_path) {
  char host[host_path_max];
  if (!to_host_path(dos_path, host, sizeof host)) return -1;
  return open(host, O_RDONLY | O_CLOEXEC);
}

long dos_read(int fd, void* buffer, unsigned long bytes) {
  ssize_t n;
  do {
    n = read(fd, buffer, bytes);
  } while (n < 0 && errno == EINTR);
  return n;
}

void dos_close(int fd) { close(fd); }

whole_read dos_read_whole(const char* dos_path, int64_t most, std::vector<uint8_t>* bytes, int64_t* size) {
  bytes->clear();
  *size = 0;
  char host[host_path_max];
  if (!to_host_path(dos_path, host, sizeof host)) return whole_read::failed;
  const int fd = open(host, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return whole_read::failed;
  struct stat st;
  whole_read how = whole_read::read;
  if (fstat(fd, &st) != 0) {
    how = whole_read::failed;
  } else if (!S_ISREG(st.st_mode)) {
    how = whole_read::not_regular;
  } else if (st.st_size > most) {
    *size = st.st_size;
    how = whole_read::too_large;
  }
  if (how != whole_read::read) {
    const int error = errno;
    close(fd);
    errno = error;
    return how;
  }
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      bytes->clear();
      errno = error;
      return whole_read::failed;
    }
    if (n == 0) break;  // the file shrank while read: what there is is read
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(got);
  *size = static_cast<int64_t>(got);
  return whole_read::read;
}
