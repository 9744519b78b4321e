#include "platform/host/dos_path.h"

#include <cerrno>
#include <cstring>

#include "platform/host/console.h"

static bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static bool is_separator(char c) { return c == '\\' || c == '/'; }

// Copies at most `limit` characters of [begin, end) and ends them with a zero.
static void copy_cut(char* out, const char* begin, const char* end, size_t limit) {
  size_t length = static_cast<size_t>(end - begin);
  if (length > limit) length = limit;
  std::memcpy(out, begin, length);
  out[length] = 0;
}

static void clear_parts(path_parts* parts) {
  parts->drive[0] = parts->dir[0] = parts->name[0] = parts->ext[0] = 0;
}

static bool has_drive_prefix(const char* path) { return is_ascii_letter(path[0]) && path[1] == ':'; }

bool split_path(const char* path, path_parts* parts) {
  clear_parts(parts);
  while (*path == ' ') ++path;
  const char* rest = path;
  if (has_drive_prefix(rest)) rest += 2;

  const char* base = rest;
  for (const char* p = rest; *p; ++p) {
    if (is_separator(*p)) base = p + 1;
  }
  // The directory is a host path: refused rather than cut.
  if (static_cast<size_t>(base - rest) >= sizeof parts->dir) return false;

  const char* end = base + std::strlen(base);
  const char* dot = std::strrchr(base, '.');
  const char* name_end = dot ? dot : end;
  copy_cut(parts->drive, path, rest, 2);
  copy_cut(parts->dir, rest, base, sizeof parts->dir - 1);
  copy_cut(parts->name, base, name_end, 8);
  copy_cut(parts->ext, name_end, end, 4);
  return true;
}

bool names_drive(const char* dos_path) { return dos_path[0] != 0 && dos_path[1] == ':'; }
