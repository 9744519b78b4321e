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
  ctx->error.trace = true;
  return true;
}

static bool is_quit(int key) { return key == 'q' || key == 'Q'; }
static bool is_digit(int key) { return key >= '0' && key <= '9'; }
static bool ends_count(int key) { return key == 'g' || key == 'G' || key == '\r' || key == '\n'; }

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
    case 'p':
    case 'P':
      return pause_answer::previous;
    case key_home:
    case 'g':
      return pause_answer::first;
    case key_end:
    case 'G':
      return pause_answer::last;
    case key_page_down:
      return pause_answer::next_archive;
    case key_page_up:
      return pause_answer::archive_start;
    default:
      return pause_answer::next;
  }
}

// The answer of a wait whose first key is `key`: digits make a count, which
// the keys after it finish (see key_pause); the wait goes on between them
// without showing the screen again.
static pause_answer answer_from(run_context* ctx, int key, screen_status* status, int* picture) {
  int count = -1;
  while (is_digit(key)) {
    const int digit = key - '0';
    count = count < 0 ? digit : count > (most_count - digit) / 10 ? most_count : count * 10 + digit;
    key = ml_key_wait_more(*ctx->io.screen, status);
  }
  if (key == key_screen_failed) return screen_failed(ctx, *status);
  if (trace_failed(ctx)) return pause_answer::fail;
  if (key < 0) return pause_answer::stop;
  if (count >= 0 && ends_count(key)) {
    if (picture) *picture = count;
    return pause_answer::go_to;
  }
  return answer_of(key);
}

// The look after a picture is drawn, without a wait: [ESC] (and in a viewer
// run [q]) stops; any other key typed is dropped. A viewer run shows the screen.
static pause_answer look_for_stop(run_context* ctx) {
  presenter& screen = *ctx->io.screen;
  screen_status status;
  if (trace_failed(ctx)) return pause_answer::fail;
  const int typed = ml_key_poll(screen, &status);
  if (typed == key_screen_failed) return screen_failed(ctx, status);
  // A converter run is stopped by [ESC] alone, as it always was.
  if (typed == key_escape || (!ctx->settings.convert_only && is_quit(typed))) return pause_answer::stop;
  if (!ctx->settings.convert_only && !ml_present_screen(screen, ctx->caption, &status))
    return screen_failed(ctx, status);
  return pause_answer::next;
}

pause_answer key_pause(run_context* ctx, bool wait, int* picture) {
  if (!wait) return look_for_stop(ctx);
  presenter& screen = *ctx->io.screen;
  screen_status status;
  if (trace_failed(ctx)) return pause_answer::fail;
  // A script's keys are answers in order: none is looked at before its wait.
  // A person's keys typed while the picture was drawn are not this wait's
  // answer (a held key would skip pictures): the first is looked at, the rest
  // dropped.
  if (!ml_keys_scripted(screen)) {
    const int typed = ml_key_poll(screen, &status);
    if (typed == key_screen_failed) return screen_failed(ctx, status);
    if (typed == key_escape || is_quit(typed)) return pause_answer::stop;
    int dropped;
    while ((dropped = ml_key_poll(screen, &status)) >= 0) {
    }
    if (dropped == key_screen_failed) return screen_failed(ctx, status);
  }
  if (ctx->settings.beep_on_wait) ctx->io.out->write("\a");
  ctx->io.out->flush();
  return answer_from(ctx, ml_key_wait(screen, ctx->caption, &status), &status, picture);
}

pause_answer save_pause(run_context* ctx) {
  presenter& screen = *ctx->io.screen;
  if (ml_keys_scripted(screen)) {
    screen_status status;
    if (!ml_present_screen(screen, ctx->caption, &status)) return screen_failed(ctx, status);
    return pause_answer::next;
  }
  return look_for_stop(ctx);
}
