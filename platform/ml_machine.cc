#include "platform/ml_machine.h"

#include "platform/pc98/machine.h"
#include "platform/pc98/trace.h"
#include "platform/present/presenter.h"

uint16_t machine_flags = 0;

void ml_probe_machine() {
  trace_record(access_kind::call, call_probe_machine, 0, true);
  machine_flags = 0;
  // A PC-98 only where its screen can be shown.
  if (!machine_config.pc98 || !presenter_open()) return;
  machine_flags |= machine_flag_pc98;
  if (machine_config.extended_display) machine_flags |= machine_flag_extended_display;
}
