#pragma once

// Ends the process with `status`, flushing standard output first. A hook,
// when set, is called instead of the end; it must not return (a caller that
// drives runs from inside its own process jumps back to its own frame).
using host_exit_hook_fn = void (*)(int status);
extern host_exit_hook_fn host_exit_hook;

[[noreturn]] void host_exit(int status);
