#pragma once
#include <cstddef>

#include "platform/host/dos_path.h"

#include "platform/pc98/machine.h"

// A setting of the environment that is not accepted: the variable, its value
// as given (both from the environment), and why.
struct setting_refusal {
  const char* variable = nullptr;
  const char* value = nullptr;
  char why[2 * host_path_max + 512] = {};
};

// The host's part of start-up, before the program reads or writes anything:
// the emulated machine and the presenter chosen from the environment
// (DATVISTA_MACHINE, DATVISTA_SCREEN, DATVISTA_TRACE; see the README). False
// for a setting that is not valid, with what and why in `refusal`; the run
// then ends before anything else.
bool host_start(setting_refusal* refusal);

// The machine a DATVISTA_MACHINE value names ("pc9821", "pc98+board", ...);
// false when it names none.
bool parse_machine_setting(const char* text, pc98_config* config);
