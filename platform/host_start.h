#pragma once
#include <cstddef>

#include "platform/pc98/machine.h"

// The host's part of start-up, before the program reads or writes anything:
// the emulated machine and the presenter chosen from the environment
// (DATVISTA_MACHINE, DATVISTA_SCREEN, DATVISTA_TRACE; see the README). False
// for a setting that is not valid, with "VARIABLE=VALUE: why" in `refusal`
// (capacity `cap`); the run then ends before anything else.
bool host_start(char* refusal, size_t cap);

// The machine a DATVISTA_MACHINE value names ("pc9821", "pc98+board", ...);
// false when it names none.
bool parse_machine_setting(const char* text, pc98_config* config);
