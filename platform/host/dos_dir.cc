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

// DOS's attribute 0x10 would also admit a regular file; on the host the
// output folder test admits folders alone, so that a file given as the
// output folder is refused at once rather than at its first picture.
static bool attributes_admit(int attributes, const struct stat& st) {
  return (attributes & attr_directory) ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// What a name that is no regular file is, for the user; empty for a folder
// (never told) and for a name gone since the folder was read.
static std::string why_skipped(int dir_fd, const char* name, const struct stat* st, int error) {
  if (st) {
    if (S_ISDIR(st->st_mode)) return "";
    if (S_ISFIFO(st->st_mode)) return "not a regular file (FIFO)";
    if (S_ISCHR(st->st_mode)) return "not a regular file (character device)";
    if (S_ISBLK(st->st_mode)) return "not a regular file (block device)";
    if (S_ISSOCK(st->st_mode)) return "not a regular file (socket)";
    return "not a regular file";
  }
  if (error == ELOOP) return "link loop";
  struct stat link;
  if (error == ENOENT) return fstatat(dir_fd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 ? "dangling link" : "";
  return std::strerror(error);
}

static void collect_matches(DIR* dir, const char* pattern_name, int attributes,
                            dir_search* search) {
  const bool tell_skipped = (attributes & attr_tell_skipped) && !(attributes & attr_directory);
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    // A backslash would read back as a separator in every DOS-form path.
    if (std::strchr(name, '\\') || !dos_name_matches(pattern_name, name)) continue;
    struct stat st;
    const bool seen = fstatat(dirfd(dir), name, &st, 0) == 0;
    std::string why;
    if (!seen || !attributes_admit(attributes, st)) {
      if (tell_skipped) why = why_skipped(dirfd(dir), name, seen ? &st : nullptr, errno);
      if (why.empty()) continue;
    }
    search->matches.push_back(dir_match{name, std::move(why)});
  }
}

// The entry at `at` found: its name, and why it is skipped, where it is.
static void found(dir_search* search, size_t at) {
  search->next = at;
  search->name = search->matches[at].name.c_str();
  const std::string& why = search->matches[at].skipped;
  search->skipped_why = why.empty() ? nullptr : why.c_str();
}

bool dos_find_first(const char* pattern, int attributes, dir_search* search) {
  search->matches.clear();
  search->next = 0;
  search->name = nullptr;
  search->skipped_why = nullptr;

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
  std::sort(search->matches.begin(), search->matches.end(),
            [](const dir_match& a, const dir_match& b) { return a.name < b.name; });
  if (search->matches.empty()) return false;
  found(search, 0);
  return true;
}

bool dos_find_next(dir_search* search) {
  if (search->next + 1 >= search->matches.size()) {
    search->name = nullptr;
    search->skipped_why = nullptr;
    return false;
  }
  found(search, search->next + 1);
  return true;
}

static bool same_without_case(const char* a, const char* b) {
  for (; *a && ascii_lower(*a) == ascii_lower(*b); ++a, ++b) {
  }
  return *a == 0 && *b == 0;
}

bool dos_find_folder(const char* dos_path, char* found, size_t cap) {
  while (*dos_path == ' ') ++dos_path;  // as the search skips them
  const char* last = dos_path;
  for (const char* at = dos_path; *at; ++at) {
    if (*at == '\\' || *at == '/') last = at + 1;
  }
  // The folder test's candidates hold every folder of that name, and others
  // of the same 8.3 fields; the whole name decides.
  dir_search search;
  const char* chosen = nullptr;
  if (!dos_find_first(dos_path, attr_directory, &search) && errno != ENOENT) return false;
  if (search.name) {
    do {
      if (std::strcmp(search.name, last) == 0) {
        chosen = search.name;
        break;
      }
      if (!chosen && same_without_case(search.name, last)) chosen = search.name;
    } while (dos_find_next(&search));
  }
  if (!chosen) {
    errno = ENOENT;
    char host[host_path_max];
    struct stat st;
    if (to_host_path(dos_path, host, sizeof host) && stat(host, &st) == 0 && !S_ISDIR(st.st_mode)) errno = ENOTDIR;
    return false;
  }
  const size_t prefix = static_cast<size_t>(last - dos_path);
  if (prefix + std::strlen(chosen) + 1 > cap) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(found, dos_path, prefix);
  std::strcpy(found + prefix, chosen);
  return true;
}

bool dos_list_folder(const char* dos_path, std::vector<folder_entry>* entries) {
  entries->clear();
  char host[host_path_max];
  if (!*dos_path) {
    std::strcpy(host, ".");
  } else if (!to_host_path(dos_path, host, sizeof host)) {
    return false;
  }
  DIR* dir = opendir(host);
  if (!dir) return false;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strchr(name, '\\')) continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      folder = fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    entries->push_back(folder_entry{name, folder});
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) {
    errno = error;
    return false;
  }
  std::sort(entries->begin(), entries->end(),
            [](const folder_entry& a, const folder_entry& b) { return a.name < b.name; });
  return true;
}
