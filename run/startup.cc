#include "run/startup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "context/out_name.h"
#include "context/run_context.h"
#include "context/texts.h"
#include "convert/convert_archive.h"
#include "list/list_archive.h"
#include "output/screen/screen.h"
#include "platform/host/console.h"
#include "platform/host/dos_dir.h"
#include "platform/host/dos_path.h"
#include "platform/host_start.h"
#include "platform/ml_ems.h"
#include "platform/present/presenter.h"
#include "run/command_words.h"
#include "run/export_command.h"
#include "run/put_command.h"
#include "run/quit.h"
#include "run/walk.h"
#include "stream/cache_stream.h"
#include "view/view_session.h"

#ifndef DATVISTA_VERSION
#error "DATVISTA_VERSION comes from the project's version in CMakeLists.txt"
#endif

// The two words Linux users type, each recognised only as the whole word: any
// other word that starts with "-" ("--helpme", "--x") keeps the DOS rules.
// Both were asked for, so both end with status 0. The version is all that
// --version prints, as scripts read it: it comes before the banner.
static bool asks_version(const char* word) { return std::strcmp(word, "--version") == 0; }

static int answer_help(run_context* ctx) {
  console& out = *ctx->io.out;
  out.write(text_usage);
  out.write(text_usage_english);
  out.write(text_host_keys);
  out.write(text_host_commands);
  out.write("\n");
  return end_with_message(ctx, text_help_manual, exit_normal);
}

// Only the second character counts: "-kb" acts as "-k". False for a word
// that is no option the program knows.
static bool apply_option(run_context* ctx, const char* word) {
  switch (word[1]) {
    case 'k':
    case 'K':
      ctx->settings.wait_key = false;
      return true;
    case 'b':
    case 'B':
      ctx->settings.beep_on_wait = false;
      return true;
    case 'c':
    case 'C':
      ctx->settings.display_mode = display_none;
      return true;
    default:
      return false;
  }
}

// The output folder refused: its message, and on standard error the word as
// given, why, and a hint where one of the usual mistakes explains it.
static outcome refuse_out_dir(run_context* ctx, const char* message, const char* word, int error,
                              const std::string& hint = "") {
  const char* said = ctx->io.system->error_text(error);
  const std::string why = hint.empty() ? said : std::string(said) + "; " + hint;
  return fail_with(&ctx->error, message, word, why.c_str());
}

// A word ending in ":" is a drive and is not looked up.
outcome set_out_dir(run_context* ctx, const char* word, const char* option, const char* pattern) {
  size_t length = std::strlen(word);
  // Room for the backslash, the longest file name and the zero, never cut.
  if (length + 1 + out_name_max + 1 > host_path_max) return refuse_out_dir(ctx, text_path_too_long, word, ENAMETOOLONG);
  char* out_dir = ctx->out_dir;
  std::memcpy(out_dir, word, length + 1);
  if (length > 0 && out_dir[length - 1] == ':') {
    if (length != 2) return refuse_out_dir(ctx, text_outdir_not_found, word, ENOENT);
    return outcome::go_on;
  }
  if (length > 0 && (out_dir[length - 1] == '\\' || out_dir[length - 1] == '/')) {
    out_dir[--length] = 0;
  }
  // An empty word, or a lone "\", has no last character and is searched (and not found).
  bool ends_in_drive = length > 0 && out_dir[length - 1] == ':';
  if (!ends_in_drive) {
    const std::string given(out_dir, length);
    // The found spelling is no longer than the name given.
    int error = 0;
    if (!dos_find_folder(*ctx->io.system, given.c_str(), out_dir, host_path_max, &error)) {
      return refuse_out_dir(ctx, text_outdir_not_found, word, error,
                            error == ENOENT || error == ENOTDIR ? out_dir_hint(option, pattern, word) : "");
    }
    length = std::strlen(out_dir);
  }
  out_dir[length] = '\\';
  out_dir[length + 1] = 0;
  return outcome::go_on;
}

// A run that was to show its pictures converts: said, with the output folder
// as the user gave it (the banner first, also where both streams go to one
// file).
static void tell_converting(run_context* ctx, const std::string& why, const char* out_word) {
  if (why.empty()) return;
  ctx->io.out->error_text((why + "; converting into " + (out_word ? out_word : ".")).c_str());
}

namespace {

class converter final : public archive_consumer {
 public:
  outcome consume(run_context* ctx, const archive_catalogue& catalogue) override {
    return convert_archive(ctx, catalogue);
  }
};

class lister final : public archive_consumer {
 public:
  outcome consume(run_context* ctx, const archive_catalogue& catalogue) override {
    return list_archive(ctx, catalogue);
  }
  void unsupported(run_context* ctx, const archive_catalogue& catalogue) override {
    list_file_state(ctx, catalogue.name, catalogue.ext, catalogue.path, "unsupported");
  }
  void not_opened(run_context* ctx, const char* path, const char* why) override {
    path_parts parts;
    if (!split_path(path, &parts)) parts = path_parts{};
    list_file_state(ctx, parts.name, parts.ext, path, ("cannot be opened: " + std::string(why)).c_str());
  }
  bool listing() const override { return true; }
};

}  // namespace

// The walk over `pattern` with `consumer`, to the run's end.
static int walk_to_the_end(run_context* ctx, const char* pattern, archive_consumer& consumer) {
  archive_catalogue in_progress;
  const outcome how = walk_archives(ctx, pattern, consumer, &in_progress);
  return end_run(ctx, how, in_progress.stream ? &in_progress : nullptr);
}

// datvista --list [--json] PATTERN: no banner, the listing on standard
// output; --json may stand anywhere after --list.
static int run_listing(run_context* ctx, int argc, char** argv) {
  bool json = false;
  std::vector<std::string> patterns;
  for (int i = 2; i < argc; ++i) {
    if (!json && std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      patterns.emplace_back(argv[i]);
    }
  }
  if (patterns.size() != 1) {
    std::vector<std::string> lead = {"datvista", "--list"};
    if (json) lead.emplace_back("--json");
    const std::string fix = patterns.empty() ? std::string(json ? "datvista --list --json 'game/*.DAT'"
                                                                : "datvista --list 'game/*.DAT'")
                                             : expanded_pattern_hint(lead, patterns, {});
    return end_refused(ctx->io, ("--list takes one pattern: " + fix).c_str(), exit_usage);
  }
  ctx->settings.display_mode = display_none;
  ctx->settings.convert_only = true;
  ctx->settings.wait_key = false;
  ctx->settings.listing = true;
  ctx->settings.listing_json = json;
  list_header(ctx);
  lister listing;
  return walk_to_the_end(ctx, patterns[0].c_str(), listing);
}

// The run once the host has started.
static int run_started(run_context* ctx, int argc, char** argv) {
  ctx->io.stream->release_leftover();
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) return run_listing(ctx, argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--put") == 0) return run_put(ctx, argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--export") == 0) return run_export(ctx, argc, argv);
  if (argc >= 2 && asks_version(argv[1])) return end_with_message(ctx, "datvista " DATVISTA_VERSION, exit_normal);
  ctx->io.out->write(text_banner);
  ctx->io.out->write("\n");
  if (argc < 2) return end_with_message(ctx, text_usage, exit_usage);
  if (std::strcmp(argv[1], "--help") == 0) return answer_help(ctx);
  // Words that do not fit are refused before anything is read.
  const std::string misplaced = misplaced_words(argc - 1, argv + 1);
  if (!misplaced.empty()) return end_with_usage(ctx, misplaced.c_str());

  const char* option = nullptr;
  if (is_option_word(argv[1])) {
    option = argv[1];
    if (!apply_option(ctx, argv[1])) return end_with_message(ctx, text_usage, exit_usage);
    ++argv;
    --argc;
  }

  run_settings& settings = ctx->settings;
  const bool convert_asked = settings.display_mode == display_none;
  open_result opened = open_result::converting;
  if (!convert_asked) settings.display_mode = screen_setup(&ctx->screen, *ctx->io.screen, &opened);
  // A window asked for that cannot be had refuses the run, as a setting that
  // is not accepted does (status 2); it said why.
  if (opened == open_result::refused) return end_with_message(ctx, nullptr, exit_usage);
  std::string converting_why;
  no_presenter keys_from_terminal(*ctx->io.system);
  if (settings.display_mode == display_none) {
    // The run converts: the presenter gives back what it holds, and keys
    // come from a terminal alone (a pipe or file is never read).
    if (!convert_asked) converting_why = ctx->io.screen->converting_note();
    ctx->io.screen->close();
    ctx->io.screen = &keys_from_terminal;
    ctx->io.system->keys_terminal_only();
    settings.wait_key = false;
    settings.convert_only = true;
  }

  if (argc > 2 && set_out_dir(ctx, argv[2], option, argv[1]) == outcome::fail) return end_run(ctx, outcome::fail);
  if (!convert_asked && settings.convert_only && argc > 1) tell_converting(ctx, converting_why, argc > 2 ? argv[2] : nullptr);

  if (argc <= 1) return end_run(ctx, outcome::go_on);
  if (!settings.convert_only) {
    view_session session;
    const outcome how = walk_for_viewer(ctx, argv[1], &session);
    return end_run(ctx, how, view_in_progress(&session));
  }
  converter converting;
  return walk_to_the_end(ctx, argv[1], converting);
}

int run_on(host& system, console& out, int argc, char** argv) {
  cache_stream stream(system);
  run_context ctx;
  ctx.io.system = &system;
  ctx.io.out = &out;
  ctx.io.stream = &stream;
  ctx.caption.shown_in = out.encoding();
  host_setup setup;
  setting_refusal refusal;
  int status;
  if (host_start(system, out, &setup, &refusal)) {
    ctx.io.screen = setup.screen.get();
    ctx.io.trace = setup.trace.get();
    status = run_started(&ctx, argc, argv);
  } else {
    status = end_setting_refused(ctx.io, refusal);
  }
  ems_substitute_stop();
  return status;
}

int run_datvista(int argc, char** argv) {
  const std::unique_ptr<host> system = make_system_host();
  console out(*system);
  return run_on(*system, out, argc, argv);
}
