#include "platform/host/fresh_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host/dos_path.h"

constexpr int name_attempts = 16;
// The longest name a folder entry may have on the hosts' file systems, and
// what a fresh name adds to the name it is made after: ".", ".TAG" and the
// ending (".part", 5 characters, or ".old").
constexpr size_t entry_name_max = 255;
constexpr size_t fresh_name_extra = 1 + 1 + 16 + 5;

// Names are random so that nobody can plant a file under one in advance
// (O_EXCL would make the create fail, a denial rather than a harm).
static uint64_t mixed(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

static uint64_t name_key() {
  static const uint64_t key = [] {
    uint64_t k = 0;
    if (getrandom(&k, sizeof k, GRND_NONBLOCK) == sizeof k) return k;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return mixed(static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 20 ^
                 static_cast<uint64_t>(getpid()) << 40);
  }();
  return key;
}

static std::atomic<uint64_t> names_made{0};

size_t fresh_name_part(const char* name) {
  size_t length = std::strlen(name);
  if (length + fresh_name_extra <= entry_name_max) return length;
  length = entry_name_max - fresh_name_extra;
  // Cut before a character, not inside one (a UTF-8 continuation byte).
  while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  return length;
}

bool fresh_name(const char* prefix, const char* name, const char* ending, char* out, size_t cap) {
  const unsigned long long tag = mixed(name_key() ^ ++names_made);
  const int length = std::snprintf(out, cap, "%s.%.*s.%016llx%s", prefix, static_cast<int>(fresh_name_part(name)),
                                   name, tag, ending);
  if (length < 0 || static_cast<size_t>(length) >= cap) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// The file's path, "PREFIX.NAME.TAG.part", into `out`, opened relative to
// `dir_fd` (AT_FDCWD: as the path says).
static int create_named(int dir_fd, const char* prefix, const char* name, char* out, size_t cap) {
  int fd = -1;
  for (int attempt = 0; attempt < name_attempts && fd < 0; ++attempt) {
    if (!fresh_name(prefix, name, ".part", out, cap)) return -1;
    fd = openat(dir_fd, out, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

int fresh_file_create(const char* dir, const char* name, char* path, size_t cap) {
  char prefix[host_path_max + 2];
  const int length = std::snprintf(prefix, sizeof prefix, "%s/", dir);
  if (length < 0 || static_cast<size_t>(length) >= sizeof prefix) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return create_named(AT_FDCWD, prefix, name, path, cap);
}

int fresh_file_create_at(int dir_fd, const char* name, char* made, size_t cap) {
  return create_named(dir_fd, "", name, made, cap);
}
