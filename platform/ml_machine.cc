#include "platform/ml_machine.h"

#include "platform/pc98/bios.h"
#include "platform/pc98/trace.h"
#include "platform/present/presenter.h"

uint16_t machine_flags = 0;

void ml_probe_machine(presenter& screen, open_result* opened) {
  machine_flags = 0;
  *opened = open_result::converting;
  // A PC-98 only where its screen can be shown.
  if (bios.present) *opened = screen.open();
  if (*opened == open_result::opened) {
    machine_flags |= machine_flag_pc98;
    if (bios.extended) machine_flags |= machine_flag_extended_display;
  }
  trace_call_result(call_probe_machine, true, machine_flags, {});
}
