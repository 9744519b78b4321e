#include "platform/ml_keys.h"

#include "platform/present/presenter.h"
#include "platform/host/stdin_keys.h"

static bool screen_failed() { return presenter_failed().fault != presenter_fault::none; }

int ml_key_poll() {
  const int key = current_presenter().poll_key();
  return screen_failed() ? key_screen_failed : key;
}

int ml_key_wait(const picture_caption& shown) {
  current_presenter().show(shown);
  return ml_key_wait_more();
}

int ml_key_wait_more() {
  const presenter& p = current_presenter();
  for (;;) {
    if (screen_failed()) return key_screen_failed;
    int key = p.poll_key();
    if (screen_failed()) return key_screen_failed;
    if (key >= 0) return key;
    if (p.input_ended()) return -1;
    p.wait_for_input();
  }
}

bool ml_keys_scripted() { return current_presenter().keys_scripted(); }

bool ml_present_screen(const picture_caption& shown) {
  current_presenter().show(shown);
  return !screen_failed();
}

screen_fault ml_screen_fault() {
  const presenter_failure& f = presenter_failure_to_tell();
  return {f.fault == presenter_fault::frame_not_written, f.what, f.reason};
}

void keys_converting() {
  presenter_stand_down();
  stdin_keys_terminal_only();
}

void keys_reset() { stdin_keys_reset(); }
