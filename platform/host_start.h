#pragma once
#include <memory>
#include <string>

#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/pc98/machine.h"
#include "platform/present/presenter.h"
#include "platform/trace_file.h"

// A setting of the environment that is not accepted: the variable, its value
// as given (both from the environment), and why.
struct setting_refusal {
  std::string variable;
  std::string value;
  std::string why;
};

// What the host's settings give the run.
struct host_setup {
  std::unique_ptr<presenter> screen;  // never null once host_start went through
  std::unique_ptr<trace_file> trace;  // null without DATVISTA_TRACE
};

// The host's part of start-up, before the program reads or writes anything:
// the emulated machine, its expanded memory and the presenter chosen from the
// environment (DATVISTA_MACHINE, DATVISTA_EMS_KB, DATVISTA_SCREEN,
// DATVISTA_TRACE; see the README). False for a setting that is not valid,
// with what and why in `refusal`; the run then ends before anything else.
bool host_start(host& system, console& out, host_setup* setup, setting_refusal* refusal);

// The machine a DATVISTA_MACHINE value names ("pc9821", "pc98+board", ...);
// false when it names none.
bool parse_machine_setting(const char* text, pc98_config* config);
