#include "platform/host/dos_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/ascii.h"
#include "platform/host/dos_path.h"

// A name as DOS holds it in a directory entry: 8 characters of base name and
// 3 of extension (split at the last dot), each padded with blanks.
constexpr size_t name_field = 8;
constexpr size_t ext_field = 3;
using dos_fields = char[name_field + ext_field];

static void fill_field(const char* text, size_t length, char* field, size_t size, bool wildcards) {
  bool star = false;
  size_t i = 0;
  for (; i < size && i < length; ++i) {
    star = wildcards && text[i] == '*';
    if (star) break;
    field[i] = text[i];
  }
  // "*" stands for "?" up to the end of its field; "?" also matches the pad.
  for (; i < size; ++i) field[i] = star ? '?' : ' ';
}

static void to_fields(const char* name, dos_fields fields, bool wildcards) {
  const char* dot = std::strrchr(name, '.');
  size_t base_length = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  const char* ext = dot ? dot + 1 : "";
  fill_field(name, base_length, fields, name_field, wildcards);
  fill_field(ext, std::strlen(ext), fields + name_field, ext_field, wildcards);
}

bool dos_name_matches(const char* pattern, const char* name) {
  dos_fields wanted, entry;
  to_fields(pattern, wanted, true);
  to_fields(name, entry, false);
  for (size_t i = 0; i < sizeof wanted; ++i) {
    if (wanted[i] != '?' && ascii_lower(wanted[i]) != ascii_lower(entry[i])) return false;
  }
  return true;
}

static bool attributes_admit(int attributes, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return true;
  return (attributes & attr_directory) && S_ISDIR(st.st_mode);
}

static void collect_matches(DIR* dir, const char* pattern_name, int attributes,
                            dir_search* search) {
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    // A backslash would read back as a separator in every DOS-form path.
    if (std::strchr(name, '\\') || !dos_name_matches(pattern_name, name)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, 0) != 0 || !attributes_admit(attributes, st)) continue;
    search->matches.emplace_back(name);
  }
}

bool dos_find_first(const char* pattern, int attributes, dir_search* search) {
  search->matches.clear();
  search->next = 0;
  search->name = nullptr;

  while (*pattern == ' ') ++pattern;
  char host[host_path_max];
  if (!to_host_path(pattern, host, sizeof host)) return false;
  char* slash = std::strrchr(host, '/');
  const char* pattern_name = slash ? slash + 1 : host;
  errno = ENOENT;
  if (!*pattern_name) return false;  // "DIR\" names no entry
  const char* dir_path = ".";
  if (slash == host) {
    dir_path = "/";
  } else if (slash) {
    *slash = 0;
    dir_path = host;
  }

  DIR* dir = opendir(dir_path);
  if (!dir) return false;
  collect_matches(dir, pattern_name, attributes, search);
  closedir(dir);
  errno = ENOENT;

  // Byte order, the same on every file system.
  std::sort(search->matches.begin(), search->matches.end());
  if (search->matches.empty()) return false;
  search->name = search->matches[0].c_str();
  return true;
}

bool dos_find_next(dir_search* search) {
  if (search->next + 1 >= search->matches.size()) {
    search->name = nullptr;
    return false;
  }
  ++search->next;
  search->name = search->matches[search->next].c_str();
  return true;
}
