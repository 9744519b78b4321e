#include "put/archive_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>


constexpr size_t chunk_bytes = size_t{1} << 20;

int copy_with_changes(host& system, FILE* in, whole_file& out, int64_t size, const archive_changes& changes) {
  std::vector<uint8_t> chunk(chunk_bytes);
  for (int64_t base = 0; base < size;) {
    const size_t length = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk_bytes), size - base));
    if (std::fread(chunk.data(), 1, length, in) != length) return EIO;  // shorter than when it was checked
    apply_changes(changes, base, std::span<uint8_t>(chunk.data(), length));
    if (int error = system.write(out, chunk.data(), length)) return error;
    base += static_cast<int64_t>(length);
  }
  return 0;
}
