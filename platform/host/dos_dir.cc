#include "platform/host/dos_dir.h"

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
static bool attributes_admit(int attributes, entry_kind kind) {
  return (attributes & attr_directory) ? kind == entry_kind::folder : kind == entry_kind::regular;
}

// What a name that is no regular file is, for the user; empty for a folder
// (never told).
static const char* why_skipped(entry_kind kind) {
  switch (kind) {
    case entry_kind::regular:
    case entry_kind::folder: return "";
    case entry_kind::dangling_link: return "dangling link";
    case entry_kind::link_loop: return "link loop";
    case entry_kind::fifo: return "not a regular file (FIFO)";
    case entry_kind::char_device: return "not a regular file (character device)";
    case entry_kind::block_device: return "not a regular file (block device)";
    case entry_kind::socket: return "not a regular file (socket)";
    case entry_kind::other: break;
  }
  return "not a regular file";
}

// The entry at `at` found: its name, and why it is skipped, where it is.
static void found(dir_search* search, size_t at) {
  search->next = at;
  search->name = search->matches[at].name.c_str();
  const std::string& why = search->matches[at].skipped;
  search->skipped_why = why.empty() ? nullptr : why.c_str();
}

bool dos_find_first(host& system, const char* pattern, int attributes, dir_search* search) {
  search->matches.clear();
  search->next = 0;
  search->name = nullptr;
  search->skipped_why = nullptr;
  search->error = ENOENT;

  while (*pattern == ' ') ++pattern;
  const char* last = pattern;
  for (const char* at = pattern; *at; ++at)
    if (*at == '\\' || *at == '/') last = at;
  const bool has_folder = *last == '\\' || *last == '/';
  // "A:NAME" is NAME in drive A's folder, which is the host's to find.
  const bool bare_drive = !has_folder && names_drive(pattern);
  const char* pattern_name = has_folder ? last + 1 : bare_drive ? pattern + 2 : pattern;
  if (!*pattern_name) return false;  // "DIR\" names no entry
  std::string folder = ".";
  if (has_folder) {
    // The root keeps its separator ("/", "A:\").
    const bool root = last == pattern || (last == pattern + 2 && names_drive(pattern));
    folder = std::string(pattern, static_cast<size_t>(last - pattern) + (root ? 1 : 0));
  } else if (bare_drive) {
    folder = std::string(pattern, 2);
  }

  std::vector<folder_entry> entries;
  int error = 0;
  if (!system.list_folder(folder.c_str(), &entries, &error)) {
    search->error = error;
    return false;
  }
  const bool tell_skipped = (attributes & attr_tell_skipped) && !(attributes & attr_directory);
  for (folder_entry& e : entries) {
    // A backslash would read back as a separator in every DOS-form path.
    if (e.name.find('\\') != std::string::npos || !dos_name_matches(pattern_name, e.name.c_str())) continue;
    std::string why;
    if (!attributes_admit(attributes, e.kind)) {
      if (tell_skipped) why = why_skipped(e.kind);
      if (why.empty()) continue;
    }
    search->matches.push_back(dir_match{std::move(e.name), std::move(why)});
  }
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

bool dos_find_folder(host& system, const char* dos_path, char* found, size_t cap, int* error) {
  while (*dos_path == ' ') ++dos_path;  // as the search skips them
  const char* last = dos_path;
  for (const char* at = dos_path; *at; ++at) {
    if (*at == '\\' || *at == '/') last = at + 1;
  }
  // "." and "..", which no folder lists among its names, are what they name.
  if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
    entry_facts facts;
    if (!system.facts(dos_path, true, &facts, error)) return false;
    if (facts.kind != entry_kind::folder) {
      *error = ENOTDIR;
      return false;
    }
    if (std::strlen(dos_path) + 1 > cap) {
      *error = ENAMETOOLONG;
      return false;
    }
    std::strcpy(found, dos_path);
    return true;
  }
  // The folder test's candidates hold every folder of that name, and others
  // of the same 8.3 fields; the whole name decides.
  dir_search search;
  const char* chosen = nullptr;
  if (!dos_find_first(system, dos_path, attr_directory, &search) && search.error != ENOENT) {
    *error = search.error;
    return false;
  }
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
    *error = ENOENT;
    entry_facts facts;
    int ignored = 0;
    if (system.facts(dos_path, true, &facts, &ignored) && facts.kind != entry_kind::folder) *error = ENOTDIR;
    return false;
  }
  const size_t prefix = static_cast<size_t>(last - dos_path);
  if (prefix + std::strlen(chosen) + 1 > cap) {
    *error = ENAMETOOLONG;
    return false;
  }
  std::memcpy(found, dos_path, prefix);
  std::strcpy(found + prefix, chosen);
  return true;
}

bool dos_list_folder(host& system, const char* dos_path, std::vector<folder_entry>* entries, int* error) {
  if (!system.list_folder(*dos_path ? dos_path : ".", entries, error)) return false;
  std::erase_if(*entries, [](const folder_entry& e) { return e.name.find('\\') != std::string::npos; });
  std::sort(entries->begin(), entries->end(),
            [](const folder_entry& a, const folder_entry& b) { return a.name < b.name; });
  return true;
}
