#include "put/picture_source.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/host/dos_path.h"

namespace {

// The DOS-form path of `name` in `dir`, with `ext` in place of its last four
// characters (".bmp"), and whether anything is there under that name.
bool there(const char* dir, const char* name, const char* ext, char* path, size_t cap) {
  const size_t base = std::strlen(name) - 4;
  const int n = std::snprintf(path, cap, "%s/%.*s%s", dir, static_cast<int>(base), name, ext);
  if (n < 0 || static_cast<size_t>(n) >= cap) return false;
  char host[host_path_max];
  struct stat st;
  return to_host_path(path, host, sizeof host) && lstat(host, &st) == 0;
}

}  // namespace

picture_source find_picture_source(const char* dir, const char* bmp_name, char* path, size_t cap) {
  char png_path[host_path_max];
  const bool bmp = there(dir, bmp_name, ".bmp", path, cap);
  const bool png = there(dir, bmp_name, ".png", png_path, sizeof png_path);
  if (bmp && png) return picture_source::both;
  if (bmp) return picture_source::bmp;
  if (!png) return picture_source::none;
  std::snprintf(path, cap, "%s", png_path);
  return picture_source::png;
}
