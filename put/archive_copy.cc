#include "put/archive_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>


constexpr size_t chunk_bytes = size_t{1} << 20;

int copy_with_changes(host& system, FILE* in, whole_file& out, int64_t size, const archive_changes& changes) {
  std::vector<uint8_t> chunk(chunk_bytes);
  size_t next = 0;  // the first range that may reach this chunk or a later one
  for (int64_t base = 0; base < size;) {
    const size_t length = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk_bytes), size - base));
    if (std::fread(chunk.data(), 1, length, in) != length) return EIO;  // shorter than when it was checked
    const int64_t end = base + static_cast<int64_t>(length);
    for (size_t i = next; i < changes.ranges.size() && changes.ranges[i].offset < end; ++i) {
      const changed_range& r = changes.ranges[i];
      const int64_t from = std::max(r.offset, base);
      const int64_t to = std::min(r.offset + static_cast<int64_t>(r.length), end);
      if (from < to)
        std::memcpy(chunk.data() + (from - base), changes.pool.data() + r.at + static_cast<size_t>(from - r.offset),
                    static_cast<size_t>(to - from));
      if (r.offset + static_cast<int64_t>(r.length) <= end) next = i + 1;
    }
    if (int error = system.write(out, chunk.data(), length)) return error;
    base = end;
  }
  return 0;
}
