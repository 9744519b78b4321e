#include "platform/host/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/dos_path.h"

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

// The file is opened without O_TRUNC and emptied only once it is known not to
// be `keep`; without O_NONBLOCK a FIFO that nobody reads would block the open.
FILE* dos_create(const char* dos_path, const host_file_id* keep) {
  char host[host_path_max];
  if (!to_host_path(dos_path, host, sizeof host)) return nullptr;
  if (create_hook) return create_hook(host);
  if (reserved_names && reserved_names(host)) {
    errno = dos_error_reserved;
    return nullptr;
  }
  int fd = open(host, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (is_kept(st, keep)) {
    error = EEXIST;
  } else if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    error = errno;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  FILE* file = error == 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    if (error == 0) error = errno;
    close(fd);
    errno = error;
  }
  return file;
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
