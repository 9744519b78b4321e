#include "tests/run_state.h"

void run_state_reset() {
  cache_stream_reset();
  ems_substitute_reset(-1);
  console_reset();
  presenter_install(nullptr);
  pc98_configure(pc98_config{});
  trace_keep(false);
  keys_reset();
}
