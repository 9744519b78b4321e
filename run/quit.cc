#include "run/quit.h"

#include <string>

#include "context/texts.h"
#include "output/screen/screen.h"
#include "platform/host/console.h"

// The run is over: the presenter gives back what it holds, the trace is
// finished and the console's bytes are out; a run that had nothing else
// against it fails when its trace could not be written. `trace_told`: the
// trace's failure is told already.
static int leave(run_services& io, int status, bool trace_told = false) {
  if (io.screen) io.screen->close();
  if (io.trace && !io.trace->finish(trace_told) && (status == exit_normal || status == exit_damaged))
    status = exit_error;
  if (io.out) io.out->flush();
  return status;
}

// `hint`, when given, is told on standard error last, once the console has
// what the run printed.
static int finish(run_context* ctx, const char* message, int status, archive_catalogue* in_progress,
                  const char* hint = nullptr, bool trace_told = false) {
  console& out = *ctx->io.out;
  // Frames still being written belong to the run: one that cannot be is its error.
  if (status == exit_normal) {
    const screen_status settled = ctx->io.screen->settle();
    if (!settled.ok()) {
      out.error_at(settled.what.c_str(), settled.reason.c_str());
      message = settled.fault == presenter_fault::frame_not_written ? text_cannot_write : nullptr;
      status = exit_error;
    }
  }
  if (!ctx->settings.listing) {
    out.write(message ? message : "");
    out.write("\n");
  }
  if (in_progress) {
    catalogue_close(in_progress);
    tell_damage(ctx, *in_progress);
  }
  screen_restore(ctx->settings.display_mode, ctx->screen);
  ctx->io.stream->release_leftover();
  if (status == exit_normal && ctx->damage_told) status = exit_damaged;
  if (hint) out.error_text(hint);
  return leave(ctx->io, status, trace_told);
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
  if (e.told) ctx->io.out->error_at(e.what, e.reason);
  return finish(ctx, e.message, e.status, in_progress, nullptr, e.trace);
}

int end_with_message(run_context* ctx, const char* message, int status) {
  return finish(ctx, message, status, nullptr);
}

int end_with_usage(run_context* ctx, const char* hint) { return finish(ctx, text_usage, exit_usage, nullptr, hint); }

int end_setting_refused(run_services& io, const setting_refusal& refusal) {
  // The setting as given, however long.
  const std::string setting = refusal.variable + "=" + refusal.value;
  io.out->error_line(setting.c_str(), refusal.why.c_str());
  return leave(io, exit_usage);
}

int end_refused(run_services& io, const char* line, int status) {
  io.out->error_text(line);
  return leave(io, status);
}
