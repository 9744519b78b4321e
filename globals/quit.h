#pragma once

// The run's end, which every room may call; defined at the top of the
// program (run/quit.cc), since it restores the screen and releases EMS.

// Exit statuses of a run.
constexpr int exit_normal = 0;  // normal end, nothing matched, unsupported archives, [ESC]
constexpr int exit_error = 1;   // a run ended by an error
constexpr int exit_usage = 2;   // the usage text

// The one way every run ends: line output of `message` (null prints a lone
// line end), the screen given back, the EMS copy released, the process ended
// with `exit_status`. Never returns.
[[noreturn]] void quit_with_message(const char* message, int exit_status);

// A run ended by an error: one line on standard error in the usual form,
// "datvista: <path>: <reason>" (the path as the host writes it), then as
// quit_with_message(message, exit_error). Never returns.
[[noreturn]] void quit_with_error(const char* message, const char* path, const char* reason);
