#include "platform/ml_keys.h"

#include "platform/present/presenter.h"
#include "platform/stdin_keys.h"

int ml_key_poll() { return current_presenter().poll_key(); }

int ml_key_wait() {
  const presenter& p = current_presenter();
  p.show();
  for (;;) {
    int key = p.poll_key();
    if (key >= 0) return key;
    if (p.input_ended()) return -1;
    p.wait_for_input();
  }
}

void ml_present_screen() { current_presenter().show(); }

void keys_reset() { stdin_keys_reset(); }
