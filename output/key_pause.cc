#include "output/key_pause.h"

#include "context/texts.h"
#include "platform/host/console.h"
#include "platform/host/key_codes.h"
#include "platform/ml_keys.h"

// The screen cannot show the pictures any more: the run ends as on an error,
// a frame that could not be written as a picture that could not be.
static pause_answer screen_failed(run_context* ctx) {
  const screen_fault fault = ml_screen_fault();
  fail_with(&ctx->error, fault.frame_not_written ? text_cannot_write : nullptr, fault.what, fault.reason);
  return pause_answer::fail;
}

pause_answer key_pause(run_context* ctx, bool wait) {
  const int typed = ml_key_poll();
  if (typed == key_screen_failed) return screen_failed(ctx);
  if (typed == key_escape) return pause_answer::stop;
  if (!wait) {
    // A viewer run that does not wait still shows each picture.
    if (!ctx->settings.convert_only && !ml_present_screen(ctx->caption)) return screen_failed(ctx);
    return pause_answer::next;
  }
  int dropped;
  while ((dropped = ml_key_poll()) >= 0) {
  }
  if (dropped == key_screen_failed) return screen_failed(ctx);
  if (ctx->settings.beep_on_wait) console_write("\a");
  console_flush();
  const int key = ml_key_wait(ctx->caption);
  if (key == key_screen_failed) return screen_failed(ctx);
  if (key < 0 || key == key_escape) return pause_answer::stop;
  return key == 'S' || key == 's' ? pause_answer::save : pause_answer::next;
}
