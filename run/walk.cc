#include "run/walk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/layout_table.h"
#include "context/texts.h"
#include "list/list_archive.h"
#include "platform/host/console.h"
#include "platform/host/dos_dir.h"
#include "platform/host/dos_file.h"
#include "platform/host/dos_path.h"
#include "run/quit.h"

[[noreturn]] static void end_path_too_long(run_context* ctx, const char* path, const archive_consumer& consumer) {
  fail_with(&ctx->error, consumer.listing ? nullptr : text_path_too_long, path, dos_error_text(ENAMETOOLONG));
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
  std::fprintf(stderr, "datvista: %s: no matching file%s\n", pattern, hint);
}

// The archive at `path`: its console line, its catalogue handed to the
// consumer, the line ended, the damage told.
static void walk_one(run_context* ctx, const char* path, const archive_consumer& consumer) {
  static path_parts parts;  // holds a host-sized directory: kept off the stack
  if (!split_path(path, &parts)) end_path_too_long(ctx, path, consumer);
  const archive_layout* layout = find_layout(parts.name);
  if (consumer.listing) {
    if (!layout) {
      list_unsupported(parts.name, parts.ext);
      return;
    }
  } else {
    console_write_name(parts.name);
    console_write_name(parts.ext);
    if (!layout) {
      // Tab stops every 8 columns: the message starts at column 16.
      if (std::strlen(parts.name) + std::strlen(parts.ext) < 8) console_write("\t");
      console_write(text_unsupported);
      console_write("\n");
      return;
    }
  }
  static archive_catalogue catalogue;  // its path is host-sized: kept off the stack
  if (!catalogue_open(path, *layout, &catalogue)) {
    fail_with(&ctx->error, consumer.listing ? nullptr : text_cannot_open_input, path, dos_error_text(errno));
    end_run(ctx, outcome::fail);
  }
  const outcome how = consumer.consume(ctx, catalogue);
  if (how != outcome::go_on) end_run(ctx, how, &catalogue);
  catalogue_close(&catalogue);
  if (!consumer.listing) console_write("\n");
  tell_damage(ctx, catalogue);
}

void walk_archives(run_context* ctx, const char* pattern, const archive_consumer& consumer) {
  if (std::strlen(pattern) >= host_path_max) end_path_too_long(ctx, pattern, consumer);
  static path_parts parts;
  if (!split_path(pattern, &parts)) end_path_too_long(ctx, pattern, consumer);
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
    // Room for a directory's longest names too, so that a path too long is shown whole.
    constexpr size_t longest_name = 255;
    static char path[sizeof prefix + 2 + longest_name + 1];
    int length = std::snprintf(path, sizeof path, "%s%s%s", prefix, here, name);
    if (length < 0 || static_cast<size_t>(length) >= host_path_max) end_path_too_long(ctx, path, consumer);
    walk_one(ctx, path, consumer);
  } while (dos_find_next(&search));
}
