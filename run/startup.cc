#include "run/startup.h"

#include <cerrno>
#include <cstring>

#include "globals/out_name.h"
#include "globals/quit.h"
#include "globals/settings.h"
#include "globals/texts.h"
#include "output/screen/screen.h"
#include "platform/console.h"
#include "platform/dos_dir.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/host_start.h"
#include "platform/ml_keys.h"
#include "platform/present/presenter.h"
#include "run/walk.h"
#include "stream/cache_stream.h"

// The existence test of the output directory.
static dir_search out_dir_search;

// On DOS both "-" and "/" start the option word. On the host "/" also starts
// every absolute path, so a "/" word is the option only when it is at most two
// characters long ("/", "/c").
static bool is_option_word(const char* word) {
  if (word[0] == '-') return true;
  return word[0] == '/' && (word[1] == 0 || word[2] == 0);
}

#ifndef DATVISTA_VERSION
#error "DATVISTA_VERSION comes from the project's version in CMakeLists.txt"
#endif

// The two words Linux users type, each recognised only as the whole word: any
// other word that starts with "-" ("--helpme", "--x") keeps the DOS rules.
// Both were asked for, so both end with status 0.
static void answer_help_or_version(const char* word) {
  if (std::strcmp(word, "--help") == 0) quit_with_message(text_usage, exit_normal);
  if (std::strcmp(word, "--version") == 0) quit_with_message("datvista " DATVISTA_VERSION, exit_normal);
}

// Only the second character counts: "-kb" acts as "-k".
static void apply_option(const char* word) {
  switch (word[1]) {
    case 'k':
    case 'K':
      wait_key = 0;
      break;
    case 'b':
    case 'B':
      beep_on_wait = 0;
      break;
    case 'c':
    case 'C':
      display_mode = display_none;
      break;
    default:
      quit_with_message(text_usage, exit_usage);
  }
}

// Fills out_dir from the output directory word: a bare drive ("A:") as it is,
// anything else with one trailing "\" (or "/", as host users type it) taken
// off, tested for existence unless it ends in ":", and given a "\".
static void set_out_dir(const char* word) {
  size_t length = std::strlen(word);
  // Room for the backslash, the longest file name and the zero, never cut.
  if (length + 1 + out_name_max + 1 > host_path_max) {
    quit_with_error(text_path_too_long, word, dos_error_text(ENAMETOOLONG));
  }
  std::memcpy(out_path, word, length + 1);
  if (length > 0 && out_path[length - 1] == ':') {
    if (length != 2) quit_with_error(text_outdir_not_found, word, dos_error_text(ENOENT));
    return;
  }
  if (length > 0 && (out_path[length - 1] == '\\' || out_path[length - 1] == '/')) {
    out_path[--length] = 0;
  }
  // An empty word, or a lone "\", has no last character and is searched (and not found).
  bool ends_in_drive = length > 0 && out_path[length - 1] == ':';
  if (!ends_in_drive && !dos_find_first(out_path, attr_directory, &out_dir_search)) {
    quit_with_error(text_outdir_not_found, word, dos_error_text(errno));
  }
  out_path[length] = '\\';
  out_path[length + 1] = 0;
}

void run_datvista(int argc, char** argv) {
  host_start();
  ems_release_leftover();
  console_write(text_banner);
  console_write("\n");
  if (argc < 2) quit_with_message(text_usage, exit_usage);
  answer_help_or_version(argv[1]);

  if (is_option_word(argv[1])) {
    apply_option(argv[1]);
    ++argv;
    --argc;
  }

  if (display_mode != display_none) display_mode = screen_setup();
  // A window asked for that cannot be had refuses the run, as a setting that
  // is not accepted does (status 2); it said why.
  if (presenter_refused()) quit_with_message(nullptr, exit_usage);
  if (display_mode == display_none) {
    keys_converting();
    wait_key = 0;
    convert_only = 1;
  }

  if (argc > 2) {
    set_out_dir(argv[2]);
  } else {
    std::strcpy(out_path, ".\\");
  }

  if (argc > 1) enumerate_inputs(argv[1]);
  quit_with_message(nullptr, exit_normal);
}
