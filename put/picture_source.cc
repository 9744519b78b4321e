#include "put/picture_source.h"

#include <cstdio>
#include <cstring>

namespace {

// The DOS-form path of `name` in `dir`, with `ext` in place of its last four
// characters (".bmp"), and whether anything is there under that name.
bool there(host& system, const char* dir, const char* name, const char* ext, char* path, size_t cap) {
  const size_t base = std::strlen(name) - 4;
  const int n = std::snprintf(path, cap, "%s/%.*s%s", dir, static_cast<int>(base), name, ext);
  if (n < 0 || static_cast<size_t>(n) >= cap) return false;
  entry_facts facts;
  int error = 0;
  return system.facts(path, false, &facts, &error);
}

}  // namespace

picture_source find_picture_source(host& system, const char* dir, const char* bmp_name, char* path, size_t cap) {
  char png_path[host_path_max];
  const bool bmp = there(system, dir, bmp_name, ".bmp", path, cap);
  const bool png = there(system, dir, bmp_name, ".png", png_path, sizeof png_path);
  if (bmp && png) return picture_source::both;
  if (bmp) return picture_source::bmp;
  if (!png) return picture_source::none;
  std::snprintf(path, cap, "%s", png_path);
  return picture_source::png;
}
