#include "run/walk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "context/texts.h"
#include "output/archive_visit.h"
#include "platform/host/console.h"
#include "platform/host/dos_dir.h"
#include "platform/host/dos_path.h"
#include "view/view_session.h"

static outcome path_too_long(run_context* ctx, const char* path, bool listing) {
  return fail_with(&ctx->error, listing ? nullptr : text_path_too_long, path,
                   ctx->io.system->error_text(ENAMETOOLONG));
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
static std::string no_match_hint(host& system, const char* pattern, int why) {
  const char* last = last_part(pattern);
  if (!std::strpbrk(last, "*?")) {
    // The folder as the walk would open it: its letter case counts.
    entry_facts facts;
    int error = 0;
    bool ends_in_separator = !*last;
    if (system.facts(pattern, true, &facts, &error) && facts.kind == entry_kind::folder)
      return std::string(" (a folder; give '") + pattern + (ends_in_separator ? "" : "/") + "*.DAT')";
  } else if (std::strchr(last, '*') && !std::strchr(last, '.')) {
    const std::string word = std::string(pattern) + ".*";
    dir_search hint_search;
    if (dos_find_first(system, word.c_str(), attr_hidden_system, &hint_search))
      return " (DOS '*' matches names without an extension; give '" + word + "')";
  }
  // A folder that could not be read says why.
  if (why != ENOENT) return std::string(" (") + system.error_text(why) + ")";
  return "";
}

// One line on standard error; the run still ends normally.
static void report_no_match(run_context* ctx, const char* pattern, int why) {
  const std::string said = "no matching file" + no_match_hint(*ctx->io.system, pattern, why);
  // The banner first, also where both streams go to one file; the pattern
  // as names are shown.
  ctx->io.out->error_line(pattern, said.c_str());
}

// The listing goes on past an archive that cannot be opened: told at once
// (not again at the run's end) and listed with why.
static void list_not_opened(run_context* ctx, archive_consumer& consumer, const char* path) {
  run_error& e = ctx->error;
  ctx->io.out->error_at(e.what, e.reason);
  e.told = false;
  consumer.not_opened(ctx, path, e.reason);
}

// The archive at `path`: its console line, its catalogue handed to the
// consumer, the line ended, the damage told. Where the consumer does not go
// on, the archive stays open in `catalogue`. A listing that cannot open it
// goes on, and notes it in `*not_listed`.
static outcome walk_one(run_context* ctx, const char* path, archive_consumer& consumer,
                        archive_catalogue* catalogue, bool* not_listed) {
  const visit_lines lines = consumer.shows_lines_later() ? visit_lines::later
                            : consumer.listing()         ? visit_lines::listing
                                                         : visit_lines::console;
  if (enter_archive(ctx, path, lines, catalogue) == outcome::fail) {
    if (!consumer.listing()) return outcome::fail;
    list_not_opened(ctx, consumer, path);
    *not_listed = true;
    return outcome::go_on;
  }
  if (!catalogue->layout) {
    consumer.unsupported(ctx, *catalogue);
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
  if (!dos_find_first(*ctx->io.system, pattern, attr_hidden_system | attr_tell_skipped, &search)) {
    report_no_match(ctx, pattern, search.error);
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
      ctx->io.out->error_at(path.c_str(), (std::string(search.skipped_why) + ": skipped").c_str());
      ctx->damage_told = true;
      continue;
    }
    const outcome how = each(path.c_str());
    if (how != outcome::go_on) return how;
  } while (dos_find_next(&search));
  return outcome::go_on;
}

outcome walk_archives(run_context* ctx, const char* pattern, archive_consumer& consumer,
                      archive_catalogue* catalogue) {
  bool not_listed = false;
  const outcome how = for_each_match(ctx, pattern, consumer.listing(), [&](const char* path) {
    return walk_one(ctx, path, consumer, catalogue, &not_listed);
  });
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
