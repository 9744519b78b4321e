#include "output/key_pause.h"

#include "globals/quit.h"
#include "globals/settings.h"
#include "globals/texts.h"
#include "platform/console.h"
#include "platform/key_codes.h"
#include "platform/ml_keys.h"

// The screen cannot show the pictures any more: the run ends as on an error,
// a frame that could not be written as a picture that could not be.
[[noreturn]] static void quit_screen_failed() {
  const screen_fault fault = ml_screen_fault();
  quit_with_error(fault.frame_not_written ? text_cannot_write : nullptr, fault.what, fault.reason);
}

int key_pause() {
  // A key typed while the picture was drawn is only looked at for [ESC].
  const int typed = ml_key_poll();
  if (typed == key_screen_failed) quit_screen_failed();
  if (typed == key_escape) quit_with_message(text_aborted, exit_normal);
  if (wait_key == 0) {
    // A viewer run that does not wait still shows each picture.
    if (convert_only == 0 && !ml_present_screen()) quit_screen_failed();
    return 0;
  }
  int dropped;
  while ((dropped = ml_key_poll()) >= 0) {
  }
  if (dropped == key_screen_failed) quit_screen_failed();
  if (beep_on_wait != 0) console_write("\a");
  console_flush();
  int key = ml_key_wait();
  if (key == key_screen_failed) quit_screen_failed();
  if (key < 0 || key == key_escape) quit_with_message(text_aborted, exit_normal);
  return key == 'S' || key == 's' ? 1 : 0;
}
