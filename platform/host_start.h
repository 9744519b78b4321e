#pragma once

#include "platform/pc98/machine.h"

// The host's part of start-up, before the program reads or writes anything:
// the emulated machine and the presenter chosen from the environment
// (DATVISTA_MACHINE, DATVISTA_SCREEN, DATVISTA_TRACE; see the README). A setting that is not
// valid ends the process with one line on standard error and status 2.
void host_start();

// The machine a DATVISTA_MACHINE value names ("pc9821", "pc98+board", ...);
// false when it names none.
bool parse_machine_setting(const char* text, pc98_config* config);
