#include "platform/host/host_exit.h"

#include <cstdio>
#include <cstdlib>

host_exit_hook_fn host_exit_hook = nullptr;

void host_exit(int status) {
  std::fflush(stdout);
  if (host_exit_hook) host_exit_hook(status);
  std::exit(status);
}
