/*
 * Records why a run failed: `message` is kept as a pointer, while `what` and `reason` are copied,
 * cut to fit.
 */
#include "context/run_error.h"

#include <cstdio>

outcome fail_with(run_error* error, const char* message, const char* what, const char* reason, int status) {
  error->message = message;
  error->status = status;
  error->told = what != nullptr;
  std::snprintf(error->what, sizeof error->what, "%s", what ? what : "");
  std::snprintf(error->reason, sizeof error->reason, "%s", reason ? reason : "");
  return outcome::fail;
}
