#pragma once

// Ends the process with `status`, flushing standard output and finishing the
// trace file first (a trace that could not be written turns status 0 into 1).
// A hook, when set, is called instead of the end; it must not return (a caller
// that drives runs from inside its own process jumps back to its own frame).
using host_exit_hook_fn = void (*)(int status);
extern host_exit_hook_fn host_exit_hook;

[[noreturn]] void host_exit(int status);
