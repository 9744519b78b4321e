#include "output/key_pause.h"

#include <string>

#include "context/texts.h"
#include "platform/host/key_codes.h"
#include "platform/ml_keys.h"

// The screen cannot show the pictures any more: the run ends as on an error,
// a frame that could not be written as a picture that could not be.
static pause_answer screen_failed(run_context* ctx, const screen_status& status) {
  const bool frame = status.fault == presenter_fault::frame_not_written;
  fail_with(&ctx->error, frame ? text_cannot_write : nullptr, status.what.c_str(), status.reason.c_str());
  return pause_answer::fail;
}

// The trace could not be written: the run ends as on an error, without a
// console message.
static bool trace_failed(run_context* ctx) {
  std::string what, reason;
  if (!ctx->io.trace || ctx->io.trace->written(&what, &reason)) return false;
  fail_with(&ctx->error, nullptr, what.c_str(), reason.c_str());
  ctx->error.trace = true;  // told once, by the run's end: the trace does not tell it again
  return true;
}

static bool is_quit(int key) { return key == 'q' || key == 'Q'; }

// The answer a key gives at a wait.
static pause_answer answer_of(int key) {
  switch (key) {
    case key_escape:
    case 'q':
    case 'Q':
      return pause_answer::stop;
    case 'S':
    case 's':
      return pause_answer::save;
    case key_left:
    case key_up:
    case key_backspace:
    case key_delete_char:
      return pause_answer::previous;
    case key_home:
      return pause_answer::first;
    case key_end:
      return pause_answer::last;
    case key_page_down:
      return pause_answer::next_archive;
    case key_page_up:
      return pause_answer::archive_start;
    default:
      return pause_answer::next;
  }
}

pause_answer key_pause(run_context* ctx, bool wait) {
  presenter& screen = *ctx->io.screen;
  screen_status status;
  if (trace_failed(ctx)) return pause_answer::fail;
  const int typed = ml_key_poll(screen, &status);
  if (typed == key_screen_failed) return screen_failed(ctx, status);
  // A converter run is stopped by [ESC] alone, as it always was.
  if (typed == key_escape || (!ctx->settings.convert_only && is_quit(typed))) return pause_answer::stop;
  if (!wait) {
    // A viewer run that does not wait still shows each picture.
    if (!ctx->settings.convert_only && !ml_present_screen(screen, ctx->caption, &status))
      return screen_failed(ctx, status);
    return pause_answer::next;
  }
  int dropped;
  while ((dropped = ml_key_poll(screen, &status)) >= 0) {
  }
  if (dropped == key_screen_failed) return screen_failed(ctx, status);
  if (ctx->settings.beep_on_wait) ctx->io.out->write("\a");
  ctx->io.out->flush();
  const int key = ml_key_wait(screen, ctx->caption, &status);
  if (key == key_screen_failed) return screen_failed(ctx, status);
  if (trace_failed(ctx)) return pause_answer::fail;
  if (key < 0) return pause_answer::stop;
  return answer_of(key);
}
