#include "run/run_state.h"

#include "output/palette.h"
#include "output/screen/draw.h"
#include "output/screen/screen.h"
#include "platform/console.h"
#include "platform/ml_ems.h"
#include "platform/ml_keys.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/trace.h"
#include "platform/present/presenter.h"
#include "run/out_name.h"
#include "run/settings.h"
#include "stream/cache_stream.h"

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
}
