#pragma once
#include <cstddef>

#include "platform/host/dos_path.h"

// Exit statuses of a run.
constexpr int exit_normal = 0;   // normal end, nothing matched, unsupported archives, [ESC]
constexpr int exit_error = 1;    // a run ended by an error
constexpr int exit_usage = 2;    // the usage text, a setting refused
constexpr int exit_damaged = 3;  // the run went through, but an archive was damaged

// How a step of the run came out. Only the top of the program ends the run;
// every room below hands it one of these.
enum class outcome {
  go_on,  // carry on
  stop,   // the user ended the run ([ESC], or the end of input at a wait)
  fail,   // an error ended it; the run's error says what
};

// What ended a run that failed: the console text that closes the run, and
// the line for standard error ("datvista: WHAT: REASON"), when there is one.
struct run_error {
  const char* message = nullptr;        // one of the texts that end a run, or null
  int status = exit_error;
  bool told = false;                    // a line on standard error is due
  bool trace = false;                   // the trace file could not be written (its own line is told)
  char what[2 * host_path_max] = {};    // the file or display, as the user gave it
  char reason[2 * host_path_max] = {};  // a hint may name a path too
};

// Fills `error` and gives outcome::fail; a null `what` leaves standard error
// alone.
outcome fail_with(run_error* error, const char* message, const char* what, const char* reason, int status = exit_error);
