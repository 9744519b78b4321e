#include "put/picture_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/dos_path.h"
#include "put/bmp_reader.h"
#include "put/png_reader.h"

namespace {

// Closes the descriptor however the reading ends.
struct open_file {
  int fd = -1;
  ~open_file() {
    if (fd >= 0) close(fd);
  }
};

put_status system_refusal(int error) { return put_status::refuse(std::strerror(error)); }

}  // namespace

put_status read_picture_bytes(std::span<const uint8_t> file, picture_file& out) {
  if (looks_like_bmp(file)) return read_bmp(file, out);
  if (looks_like_png(file)) return read_png(file, out);
  return put_status::refuse("neither a BMP nor a PNG file");
}

put_status read_picture_file(const char* dos_path, picture_file& out) {
  char host[host_path_max];
  if (!to_host_path(dos_path, host, sizeof host)) return system_refusal(errno);
  // Not blocking on a FIFO, which is refused below as no regular file.
  open_file in;
  in.fd = open(host, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in.fd < 0) return system_refusal(errno);
  struct stat st;
  if (fstat(in.fd, &st) != 0) return system_refusal(errno);
  if (!S_ISREG(st.st_mode)) return put_status::refuse("not a regular file");
  if (st.st_size > picture_file_max_bytes)
    return put_status::refuse_f("absurd picture file of %lld bytes", static_cast<long long>(st.st_size));

  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(in.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_refusal(errno);
    if (n == 0) break;  // the file shrank while read: what there is is read
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return read_picture_bytes(bytes, out);
}
