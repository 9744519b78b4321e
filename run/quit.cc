#include "globals/quit.h"

#include <cstdio>

#include "output/screen/screen.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host_exit.h"
#include "stream/cache_stream.h"

void quit_with_message(const char* message, int exit_status) {
  console_write(message ? message : "");
  console_write("\n");
  screen_restore();
  ems_release_leftover();
  host_exit(exit_status);
}

void quit_with_error(const char* message, const char* path, const char* reason) {
  std::fputs("datvista: ", stderr);
  // A drive path names no host file: it is shown as it was given.
  const bool host_form = !names_drive(path);
  for (const char* p = path; *p; ++p) std::fputc(host_form && *p == '\\' ? '/' : *p, stderr);
  std::fprintf(stderr, ": %s\n", reason);
  quit_with_message(message, exit_error);
}
