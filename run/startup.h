#pragma once

#include "context/run_context.h"

// The whole run: leftover EMS released, banner, option, screen choice, output
// directory, the walk, the end; or the listing of --list. Never returns.
[[noreturn]] void run_datvista(int argc, char** argv);

// Fills ctx->out_dir from the output directory word as -c takes it: a bare
// drive ("A:") as it is, else one trailing "\" or "/" taken off, the folder's
// own name looked up without regard to letter case (the folder found, in its
// own spelling), and a "\" added. A word that names no folder ends the run
// (its message, the word and why on standard error, with the hint
// out_dir_hint gives for `option` and `pattern`, the words before it; status 1).
void set_out_dir(run_context* ctx, const char* word, const char* option, const char* pattern);
