#pragma once

// Ends the process with `status`, flushing standard output first. A hook, when
// set, is called instead; it must not return (the fuzz harness jumps back to
// its own frame, tests may do likewise).
using host_exit_hook_fn = void (*)(int status);
extern host_exit_hook_fn host_exit_hook;

[[noreturn]] void host_exit(int status);
