#include "globals/settings.h"

int16_t display_mode = display_not_probed;
int16_t wait_key = 1;
int16_t beep_on_wait = 1;
int16_t convert_only = 0;

void settings_reset() {
  display_mode = display_not_probed;
  wait_key = 1;
  beep_on_wait = 1;
  convert_only = 0;
}
