#pragma once

#include "context/run_context.h"
#include "platform/host/console.h"
#include "platform/host/host.h"

// The whole run: leftover EMS released, banner, option, screen choice, output
// directory, the walk, the end; or the listing of --list, or --put, or
// --export. The exit status, which main returns.
int run_datvista(int argc, char** argv);

// The same run on `system`, its console texts through `out` (a test's own).
int run_on(host& system, console& out, int argc, char** argv);

// Fills ctx->out_dir from the output directory word as -c takes it: a bare
// drive ("A:") as it is, else one trailing "\" or "/" taken off, the folder's
// own name looked up without regard to letter case (the folder found, in its
// own spelling), and a "\" added. Fails where the word names no folder (its
// message, and on standard error the word and why, with the hint
// out_dir_hint gives for `option` and `pattern`, the words before it).
outcome set_out_dir(run_context* ctx, const char* word, const char* option, const char* pattern);
