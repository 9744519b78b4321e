#include "run/quit.h"

#include "output/screen/screen.h"
#include "platform/console.h"
#include "platform/host_exit.h"
#include "stream/cache_stream.h"

void quit_with_message(const char* message, int exit_status) {
  console_write(message ? message : "");
  console_write("\n");
  screen_restore();
  ems_release_leftover();
  host_exit(exit_status);
}
