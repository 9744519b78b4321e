#include "put/archive_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr size_t chunk_bytes = size_t{1} << 20;

int read_whole(int fd, uint8_t* data, size_t length) {
  while (length > 0) {
    const ssize_t n = read(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // shorter than when it was checked
    data += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

int write_whole(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int copy_with_changes(int in, int out, int64_t size, const archive_changes& changes) {
  static std::vector<uint8_t> chunk(chunk_bytes);
  for (int64_t base = 0; base < size;) {
    const size_t length = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk_bytes), size - base));
    if (int error = read_whole(in, chunk.data(), length)) return error;
    apply_changes(changes, base, std::span<uint8_t>(chunk.data(), length));
    if (int error = write_whole(out, chunk.data(), length)) return error;
    base += static_cast<int64_t>(length);
  }
  return 0;
}
