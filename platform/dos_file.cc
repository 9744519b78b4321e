#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"

FILE* dos_fopen(const char* dos_path, const char* mode) {
  char host[host_path_max];
  if (!to_host_path(dos_path, host, sizeof host)) return nullptr;
  return std::fopen(host, mode);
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
