#include "platform/host_exit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/pc98/trace_file.h"
#include "platform/present/presenter.h"

host_exit_hook_fn host_exit_hook = nullptr;

// A run that had nothing else against it fails when its trace could not be
// written.
constexpr int exit_error = 1;

void host_exit(int status) {
  current_presenter().close();
  std::fflush(stdout);
  if (!trace_file_finish() && status == 0) status = exit_error;
  if (host_exit_hook) host_exit_hook(status);
  std::exit(status);
}
