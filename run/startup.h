#pragma once

#include "platform/host/console.h"
#include "platform/host/host.h"

// The whole run: leftover EMS released, banner, option, screen choice, output
// directory, the walk, the end; or the listing of --list, or --put. The exit
// status, which main returns.
int run_datvista(int argc, char** argv);

// The same run on `system`, its console texts through `out` (a test's own).
int run_on(host& system, console& out, int argc, char** argv);
