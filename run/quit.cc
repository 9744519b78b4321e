#include "run/quit.h"

#include <cstdio>
#include <string>

#include "context/texts.h"
#include "output/screen/screen.h"
#include "platform/host/console.h"
#include "platform/host/dos_path.h"
#include "platform/present/presenter.h"
#include "platform/trace_file.h"
#include "stream/cache_stream.h"

// The run is over: the presenter gives back what it holds, the trace is
// finished and the console's bytes are out; a run that had nothing else
// against it fails when its trace could not be written.
static int leave(int status) {
  current_presenter().close();
  if (!trace_file_finish() && (status == exit_normal || status == exit_damaged)) status = exit_error;
  console_flush();
  return status;
}

// "datvista: WHAT: REASON", the path as the host writes it.
static void tell(const char* what, const char* reason) {
  static char shown[2 * host_path_max];  // room for a path refused as too long, shown whole
  path_as_shown(what, shown, sizeof shown);
  std::fprintf(stderr, "datvista: %s: %s\n", shown, reason);
}

// `hint`, when given, is told on standard error last, once the console has
// what the run printed.
static int finish(run_context* ctx, const char* message, int status, archive_catalogue* in_progress,
                                const char* hint = nullptr) {
  // Frames still being written belong to the run: one that cannot be is its error.
  if (status == exit_normal && !presenter_settle()) {
    const presenter_failure& f = presenter_failed();
    tell(f.what, f.reason);
    message = f.fault == presenter_fault::frame_not_written ? text_cannot_write : nullptr;
    status = exit_error;
  }
  if (!ctx->settings.listing) {
    console_write(message ? message : "");
    console_write("\n");
  }
  if (in_progress) {
    catalogue_close(in_progress);
    tell_damage(ctx, *in_progress);
  }
  screen_restore(ctx->settings.display_mode, ctx->screen);
  ems_release_leftover();
  if (status == exit_normal && ctx->damage_told) status = exit_damaged;
  if (hint) {
    console_flush();
    std::fprintf(stderr, "datvista: %s\n", hint);
  }
  return leave(status);
}

int end_run(run_context* ctx, outcome how, archive_catalogue* in_progress) {
  switch (how) {
    case outcome::go_on:
      return finish(ctx, nullptr, exit_normal, in_progress);
    case outcome::stop:
      return finish(ctx, text_aborted, exit_normal, in_progress);
    case outcome::fail:
      break;
  }
  const run_error& e = ctx->error;
  if (e.told) tell(e.what, e.reason);
  return finish(ctx, e.message, e.status, in_progress);
}

int end_with_message(run_context* ctx, const char* message, int status) {
  return finish(ctx, message, status, nullptr);
}

int end_with_usage(run_context* ctx, const char* hint) { return finish(ctx, text_usage, exit_usage, nullptr, hint); }

int end_setting_refused(const setting_refusal& refusal) {
  // The setting as given, however long: the process ends here.
  const std::string setting = std::string(refusal.variable) + "=" + refusal.value;
  console_error_line(setting.c_str(), refusal.why);
  return leave(exit_usage);
}

int end_refused(const char* line, int status) {
  std::fprintf(stderr, "datvista: %s\n", line);
  return leave(status);
}
