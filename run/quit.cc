#include "globals/quit.h"

#include <cstdio>

#include "globals/texts.h"
#include "output/screen/screen.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host_exit.h"
#include "platform/present/presenter.h"
#include "stream/cache_stream.h"

void quit_with_message(const char* message, int exit_status) {
  // Frames still being written belong to the run: one that cannot be is its error.
  if (exit_status == exit_normal && !presenter_settle()) {
    const presenter_failure& f = presenter_failed();
    quit_with_error(f.fault == presenter_fault::frame_not_written ? text_cannot_write : nullptr, f.what, f.reason);
  }
  console_write(message ? message : "");
  console_write("\n");
  screen_restore();
  ems_release_leftover();
  host_exit(exit_status);
}

void quit_with_error(const char* message, const char* path, const char* reason) {
  static char shown[2 * host_path_max];  // room for a path refused as too long, shown whole
  path_as_shown(path, shown, sizeof shown);
  std::fprintf(stderr, "datvista: %s: %s\n", shown, reason);
  quit_with_message(message, exit_error);
}
