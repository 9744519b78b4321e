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
#include "view/view_session.h"

static outcome path_too_long(run_context* ctx, const char* path, bool listing) {
  return fail_with(&ctx->error, listing ? nullptr : text_path_too_long, path, dos_error_text(ENAMETOOLONG));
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
  dir_search hint_search;
  char word[host_path_max + 2];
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
  char hint[2 * host_path_max];
  no_match_hint(pattern, why, hint, sizeof hint);
  console_flush();  // the banner first, also where both streams go to one file
  const std::string said = std::string("no matching file") + hint;
  console_error_line(pattern, said.c_str());  // the pattern as names are shown
}

// "datvista: PATH: WHY" on standard error, after what the console has.
static void tell_path(const char* path, const char* why) {
  char shown[2 * host_path_max];  // as the run's end shows paths
  path_as_shown(path, shown, sizeof shown);
  console_flush();
  std::fprintf(stderr, "datvista: %s: %s\n", shown, why);
}

// The listing goes on past an archive that cannot be opened: told at once
// (not again at the run's end) and listed with why.
static void list_not_opened(run_context* ctx, const char* path) {
  run_error& e = ctx->error;
  tell_path(e.what, e.reason);
  e.told = false;
  path_parts parts;
  if (!split_path(path, &parts)) parts = path_parts{};
  list_file_state(ctx, parts.name, parts.ext, path, ("cannot be opened: " + std::string(e.reason)).c_str());
}

// The archive at `path`: its console line, its catalogue handed to the
// consumer, the line ended, the damage told. Where the consumer does not go
// on, the archive stays open in `catalogue`. A listing that cannot open it
// goes on, and notes it in `*not_listed`.
static outcome walk_one(run_context* ctx, const char* path, const archive_consumer& consumer,
                        archive_catalogue* catalogue, bool* not_listed) {
  const visit_lines lines = consumer.unsupported ? visit_lines::later
                            : consumer.listing   ? visit_lines::listing
                                                 : visit_lines::console;
  if (enter_archive(ctx, path, lines, catalogue) == outcome::fail) {
    if (!consumer.listing) return outcome::fail;
    list_not_opened(ctx, path);
    *not_listed = true;
    return outcome::go_on;
  }
  if (!catalogue->layout) {
    if (consumer.listing) list_file_state(ctx, catalogue->name, catalogue->ext, catalogue->path, "unsupported");
    if (consumer.unsupported) consumer.unsupported(ctx, *catalogue);
    return outcome::go_on;
  }
  const outcome how = consumer.consume(ctx, *catalogue);
  if (how == outcome::go_on) leave_archive(ctx, catalogue, lines);
  return how;
}

// Calls `each` with the path of every regular file that matches `pattern`,
// in ascending byte order of their names, as long as it goes on.
template <typename Each>
static outcome for_each_match(run_context* ctx, const char* pattern, bool listing, Each each) {
  if (std::strlen(pattern) >= host_path_max) return path_too_long(ctx, pattern, listing);
  path_parts parts;
  if (!split_path(pattern, &parts)) return path_too_long(ctx, pattern, listing);
  dir_search search;
  if (!dos_find_first(pattern, attr_hidden_system | attr_tell_skipped, &search)) {
    report_no_match(pattern, errno);
    return outcome::go_on;
  }
  // The pattern's drive and directory, before each archive's path is split.
  const std::string prefix = std::string(parts.drive) + parts.dir;
  do {
    // A found name such as "A:ITEM.DAT" is a host file, not a drive path.
    const char* name = search.name;
    const char* here = prefix.empty() && names_drive(name) ? ".\\" : "";
    const std::string path = prefix + here + name;
    if (search.skipped_why) {
      // Nothing the pattern names goes unsaid; the run ends as after damage.
      tell_path(path.c_str(), (std::string(search.skipped_why) + ": skipped").c_str());
      ctx->damage_told = true;
      continue;
    }
    const outcome how = each(path.c_str());
    if (how != outcome::go_on) return how;
  } while (dos_find_next(&search));
  return outcome::go_on;
}

outcome walk_archives(run_context* ctx, const char* pattern, const archive_consumer& consumer,
                      archive_catalogue* catalogue) {
  bool not_listed = false;
  const outcome how = for_each_match(
      ctx, pattern, consumer.listing, [&](const char* path) { return walk_one(ctx, path, consumer, catalogue, &not_listed); });
  return how == outcome::go_on && not_listed ? outcome::fail : how;
}

outcome walk_for_viewer(run_context* ctx, const char* pattern, view_session* session) {
  std::vector<std::string> paths;
  const outcome found = for_each_match(ctx, pattern, false, [&](const char* path) {
    paths.emplace_back(path);
    return outcome::go_on;
  });
  if (found != outcome::go_on) return found;
  return view_archives(ctx, paths, session);
}
