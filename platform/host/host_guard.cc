#include "platform/host/host_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/stdin_keys.h"

// A process without its standard descriptors cannot run safely: a run ended
// by an error.
constexpr int exit_no_standard_streams = 1;

static bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

void host_guard_process() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (is_open(fd)) continue;
    // The lowest free descriptor is the one missing.
    if (open("/dev/null", O_RDWR) == fd) continue;
    if (is_open(STDERR_FILENO)) std::fprintf(stderr, "datvista: /dev/null: %s\n", std::strerror(errno));
    _exit(exit_no_standard_streams);
  }
  stdin_keys_learn();
  // Past a file-size limit a write then fails with EFBIG, which ends the run
  // with the cannot-write message like a full disk.
  signal(SIGXFSZ, SIG_IGN);
}
