#include "run/walk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "context/texts.h"
#include "list/list_archive.h"
#include "output/archive_visit.h"
#include "platform/host/console.h"
#include "platform/host/dos_dir.h"
#include "platform/host/dos_file.h"
#include "platform/host/dos_path.h"
#include "run/quit.h"
#include "view/view_session.h"

[[noreturn]] static void end_path_too_long(run_context* ctx, const char* path, bool listing) {
  fail_with(&ctx->error, listing ? nullptr : text_path_too_long, path, dos_error_text(ENAMETOOLONG));
  end_run(ctx, outcome::fail);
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
  const std::string said = std::string("no matching file") + hint;
  console_error_line(pattern, said.c_str());  // the pattern as names are shown
}

// The archive at `path`: its console line, its catalogue handed to the
// consumer, the line ended, the damage told.
static void walk_one(run_context* ctx, const char* path, const archive_consumer& consumer) {
  static archive_catalogue catalogue;  // its path is host-sized: kept off the stack
  const visit_lines lines = consumer.unsupported ? visit_lines::later
                            : consumer.listing   ? visit_lines::listing
                                                 : visit_lines::console;
  if (enter_archive(ctx, path, lines, &catalogue) == outcome::fail) end_run(ctx, outcome::fail);
  if (!catalogue.layout) {
    if (consumer.listing) list_unsupported(catalogue.name, catalogue.ext);
    if (consumer.unsupported) consumer.unsupported(ctx, catalogue);
    return;
  }
  const outcome how = consumer.consume(ctx, catalogue);
  if (how != outcome::go_on) end_run(ctx, how, &catalogue);
  leave_archive(ctx, &catalogue, lines);
}

// Calls `each` with the path of every regular file that matches `pattern`,
// in ascending byte order of their names.
template <typename Each>
static void for_each_match(run_context* ctx, const char* pattern, bool listing, Each each) {
  if (std::strlen(pattern) >= host_path_max) end_path_too_long(ctx, pattern, listing);
  static path_parts parts;
  if (!split_path(pattern, &parts)) end_path_too_long(ctx, pattern, listing);
  dir_search search;
  if (!dos_find_first(pattern, attr_hidden_system, &search)) {
    report_no_match(pattern, errno);
    return;
  }
  // The pattern's drive and directory, before each archive's path is split.
  static char prefix[sizeof parts.drive + host_path_max];
  std::snprintf(prefix, sizeof prefix, "%s%s", parts.drive, parts.dir);
  do {
    // A found name such as "A:ITEM.DAT" is a host file, not a drive path.
    const char* name = search.name;
    const char* here = !prefix[0] && names_drive(name) ? ".\\" : "";
    // Room for a directory's longest names too, so that a path too long is
    // shown whole (entering it refuses it).
    constexpr size_t longest_name = 255;
    static char path[sizeof prefix + 2 + longest_name + 1];
    std::snprintf(path, sizeof path, "%s%s%s", prefix, here, name);
    each(path);
  } while (dos_find_next(&search));
}

void walk_archives(run_context* ctx, const char* pattern, const archive_consumer& consumer) {
  for_each_match(ctx, pattern, consumer.listing, [&](const char* path) { walk_one(ctx, path, consumer); });
}

void walk_for_viewer(run_context* ctx, const char* pattern) {
  // Kept where the run's end, which exits, leaves them reachable.
  static std::vector<std::string> paths;
  static view_session session;
  paths.clear();
  for_each_match(ctx, pattern, false, [&](const char* path) { paths.emplace_back(path); });
  const outcome how = view_archives(ctx, paths, &session);
  end_run(ctx, how, view_in_progress(&session));
}
