#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"
#include "output/archive_visit.h"  // tell_damage, which the run's end calls too
#include "platform/host_start.h"

// The run's one end, which nothing below the top of the program calls. Every
// run ends here: the line on standard error for an error, the console line
// closed (the message, or a lone line end), the screen given back, the EMS
// copy released, the damage of an archive left half-way told, and the exit
// status given back for main to return.

// Ends the run as `how` says: go_on a normal end, stop the user's [ESC],
// fail the error in ctx->error. `in_progress` is the archive being read, if
// any. A run that goes through after telling of a damaged archive ends with
// exit_damaged. The exit status.
int end_run(run_context* ctx, outcome how, archive_catalogue* in_progress = nullptr);

// Ends the run with `message` on the console (null prints a lone line end)
// and `status`: the usage text, --help, --version. The exit status.
int end_with_message(run_context* ctx, const char* message, int status);

// Ends the run with the usage text (status 2), then `hint` on standard
// error ("datvista: HINT"): the words of the command line did not fit.
int end_with_usage(run_context* ctx, const char* hint);

// Ends a run refused before it began (a setting not accepted, a bad call of
// a command that prints no banner): `line` on standard error, no console
// output, `status`.
int end_refused(const char* line, int status);

// Ends a run whose setting of the environment was refused, before anything
// was written: "datvista: VARIABLE=VALUE: why" on standard error, status 2.
int end_setting_refused(const setting_refusal& refusal);
