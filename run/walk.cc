#include "run/walk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/layouts.h"
#include "globals/out_name.h"
#include "globals/quit.h"
#include "globals/texts.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/dos_dir.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"

struct layout_row {
  const char* name;
  layout_fn layout;
};

// Base names in the order they are tried; the first equal one wins.
static const layout_row layout_table[] = {
    {"bg", layout_bg},
    {"hito", layout_hito},
    {"item", layout_item},
    {"config", layout_single_tim},
    {"juke", layout_single_tim},
    {"slot", layout_single_tim},
    {"title", layout_single_tim},
    {"bj", layout_tim_pair},
    {"joker", layout_tim_pair},
    {"memo", layout_memo},
    {"plychg", layout_plychg},
    {"saveload", layout_saveload},
    {"slide1", layout_slide1},
    {"suiri", layout_suiri},
    {"tel", layout_tel},
};

// The search of the walk; nothing else uses it while the walk runs.
static dir_search walk_search;

static bool same_ignoring_ascii_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  }
  return *a == *b;
}

layout_fn find_layout(const char* name) {
  for (const layout_row& row : layout_table) {
    if (same_ignoring_ascii_case(row.name, name)) return row.layout;
  }
  return nullptr;
}

[[noreturn]] static void quit_path_too_long(const char* path) {
  quit_with_error(text_path_too_long, path, dos_error_text(ENAMETOOLONG));
}

// Sets in_drive, in_dir, in_name and in_ext from `path`.
static void split_into_path_parts(const char* path) {
  static path_parts parts;  // holds a host-sized directory: kept off the stack
  if (!split_path(path, &parts)) quit_path_too_long(path);
  std::strcpy(in_drive, parts.drive);
  std::strcpy(in_dir, parts.dir);
  std::strcpy(in_name, parts.name);
  std::strcpy(in_ext, parts.ext);
}

// The last part of a pattern: what follows its last separator.
static const char* last_part(const char* pattern) {
  const char* part = pattern;
  for (const char* at = pattern; *at; ++at) {
    if (*at == '\\' || *at == '/') part = at + 1;
  }
  return part;
}

// What explains, for the usual mistakes, that `pattern` found no file: a
// folder given for its files, or a DOS "*", which matches only names without
// an extension. `why` is the search's errno. Empty when nothing does.
static void no_match_hint(const char* pattern, int why, char* hint, size_t cap) {
  static dir_search hint_search;  // the walk is over; the hints search again
  static char word[host_path_max + 2];
  const char* last = last_part(pattern);
  hint[0] = 0;
  if (!std::strpbrk(last, "*?")) {
    // The folder as the walk would open it: its letter case counts.
    struct stat st;
    bool ends_in_separator = !*last;
    if (to_host_path(pattern, word, sizeof word) && stat(word, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::snprintf(hint, cap, " (a folder; give '%s%s*.DAT')", pattern, ends_in_separator ? "" : "/");
      return;
    }
  } else if (std::strchr(last, '*') && !std::strchr(last, '.')) {
    std::snprintf(word, sizeof word, "%s.*", pattern);
    if (dos_find_first(word, attr_hidden_system, &hint_search)) {
      std::snprintf(hint, cap, " (DOS '*' matches names without an extension; give '%s')", word);
      return;
    }
  }
  // A folder that could not be read says why.
  if (why != ENOENT) std::snprintf(hint, cap, " (%s)", dos_error_text(why));
}

// One line on standard error; the run still ends normally.
static void report_no_match(const char* pattern, int why) {
  static char hint[2 * host_path_max];
  no_match_hint(pattern, why, hint, sizeof hint);
  console_flush();  // the banner first, also where both streams go to one file
  std::fprintf(stderr, "datvista: %s: no matching file%s\n", pattern, hint);
}

void enumerate_inputs(const char* pattern) {
  if (std::strlen(pattern) >= host_path_max) quit_path_too_long(pattern);
  split_into_path_parts(pattern);
  if (!dos_find_first(pattern, attr_hidden_system, &walk_search)) {
    report_no_match(pattern, errno);
    return;
  }
  // The pattern's drive and directory, before dispatch splits each archive.
  static char prefix[sizeof in_drive + host_path_max];
  std::snprintf(prefix, sizeof prefix, "%s%s", in_drive, in_dir);
  do {
    // A found name such as "A:ITEM.DAT" is a host file, not a drive path.
    const char* name = walk_search.name;
    const char* here = !prefix[0] && names_drive(name) ? ".\\" : "";
    // Room for a directory's longest names too, so that a path too long is shown whole.
    constexpr size_t longest_name = 255;
    static char path[sizeof prefix + 2 + longest_name + 1];
    int length = std::snprintf(path, sizeof path, "%s%s%s", prefix, here, name);
    if (length < 0 || static_cast<size_t>(length) >= host_path_max) quit_path_too_long(path);
    dispatch_archive(path);
  } while (dos_find_next(&walk_search));
}

int dispatch_archive(const char* path) {
  split_into_path_parts(path);
  console_write_name(in_name);
  console_write_name(in_ext);
  make_out_name(-1);
  if (layout_fn layout = find_layout(in_name)) {
    layout(path);
  } else {
    // Tab stops every 8 columns: the message starts at column 16.
    if (std::strlen(in_name) + std::strlen(in_ext) < 8) console_write("\t");
    console_write(text_unsupported);
  }
  console_write("\n");
  return 0;
}
