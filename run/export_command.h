#pragma once

#include "context/run_context.h"

// datvista --export PATTERN OUTDIR: for every archive that PATTERN matches
// (as -c walks them, with -c's banner, console lines and damage), each
// picture written into OUTDIR (found as -c finds its output folder) as a PNG
// for editing, then OUTDIR/index.html, the gallery of them all. Keys are not
// read. Bad arguments: the usage line on standard error, status 2. The exit
// status.
int run_export(run_context* ctx, int argc, char** argv);
