#include "tests/run_state.h"

void run_state_reset() {
  settings_reset();
  out_name_reset();
  palette_reset();
  draw_reset();
  screen_reset();
  cache_stream_reset();
  ems_substitute_reset(-1);
  console_reset();
  presenter_install(nullptr);
  pc98_configure(pc98_config{});
  trace_keep(false);
  keys_reset();
  caption_reset();
}
