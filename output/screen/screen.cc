#include "output/screen/screen.h"

#include "platform/ml_machine.h"

// Without an emulated PC-98 there is no screen to enter: only the machine
// probe runs, and it reports no PC-98.
int16_t screen_setup() {
  ml_probe_machine();
  return 0;
}

void screen_restore() {}

void show_board_screen(int16_t) {}
