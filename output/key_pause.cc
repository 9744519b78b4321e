#include "output/key_pause.h"

#include "platform/console.h"
#include "platform/key_codes.h"
#include "platform/ml_keys.h"
#include "run/quit.h"
#include "run/settings.h"
#include "run/texts.h"

int key_pause() {
  // A key typed while the picture was drawn is only looked at for [ESC].
  if (ml_key_poll() == key_escape) quit_with_message(text_aborted, exit_normal);
  if (wait_key == 0) {
    // A viewer run that does not wait still shows each picture.
    if (convert_only == 0) ml_present_screen();
    return 0;
  }
  while (ml_key_poll() >= 0) {
  }
  if (beep_on_wait != 0) console_write("\a");
  console_flush();
  int key = ml_key_wait();
  if (key < 0 || key == key_escape) quit_with_message(text_aborted, exit_normal);
  return key == 'S' || key == 's' ? 1 : 0;
}
