#pragma once

#include "context/run_context.h"

// datvista --put PATTERN PICTURES OUTDIR: for every archive that PATTERN
// matches (as -c walks them), the files of its pictures in PICTURES put back
// into a copy of it in OUTDIR under its own name. Every archive is checked
// before anything is written; with any problem (each told on standard error)
// nothing is written and the status is 1. Bad arguments: the usage line on
// standard error, status 2. The exit status.
int run_put(run_context* ctx, int argc, char** argv);
