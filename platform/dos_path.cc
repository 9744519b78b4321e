#include "platform/dos_path.h"

#include <cstring>

// Placeholder until the path layer lands.
bool split_path(const char*, path_parts* parts) {
  std::memset(parts, 0, sizeof *parts);
  return false;
}

bool to_host_path(const char* dos_path, char* out, size_t cap) {
  size_t n = std::strlen(dos_path);
  if (n + 1 > cap) return false;
  for (size_t i = 0; i <= n; ++i) out[i] = dos_path[i] == '\\' ? '/' : dos_path[i];
  return true;
}
