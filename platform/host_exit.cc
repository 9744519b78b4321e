#include "platform/host_exit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/present/presenter.h"

host_exit_hook_fn host_exit_hook = nullptr;

void host_exit(int status) {
  current_presenter().close();
  std::fflush(stdout);
  if (host_exit_hook) host_exit_hook(status);
  std::exit(status);
}
