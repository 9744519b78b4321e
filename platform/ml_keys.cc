#include "platform/ml_keys.h"

int ml_key_poll(presenter& screen, screen_status* status) {
  const int key = screen.poll_key(status);
  return status->ok() ? key : key_screen_failed;
}

int ml_key_wait(presenter& screen, const picture_caption& shown, screen_status* status) {
  *status = screen.show(shown);
  if (!status->ok()) return key_screen_failed;
  return ml_key_wait_more(screen, status);
}

int ml_key_wait_more(presenter& screen, screen_status* status) {
  for (;;) {
    int key = screen.poll_key(status);
    if (!status->ok()) return key_screen_failed;
    if (key >= 0) return key;
    if (screen.input_ended()) return -1;
    screen.wait_for_input();
  }
}

bool ml_keys_scripted(presenter& screen) { return screen.keys_are_script(); }

bool ml_present_screen(presenter& screen, const picture_caption& shown, screen_status* status) {
  *status = screen.show(shown);
  return status->ok();
}
