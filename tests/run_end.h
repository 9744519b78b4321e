#pragma once
// For tests that drive the program as far as the run's end: host_exit's hook
// jumps back to the test with the status instead of ending the process.

#include <csetjmp>

#include "platform/host/host_exit.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace run_end {

inline std::jmp_buf back;
inline int status = -1;

[[noreturn]] inline void jump_back(int exit_status) {
  status = exit_status;
  std::longjmp(back, 1);
}

// Runs `step`, which may end the run: the run's exit status, or -1 when the
// step returned. The jump skips the frames between (the walk's listing of a
// folder, for one), whose locals the process's exit takes with it in a real
// run, so that leak checking leaves what the step allocates alone.
template <typename Step>
int run(Step step) {
  host_exit_hook = jump_back;
  status = -1;
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  if (setjmp(back) == 0) step();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  host_exit_hook = nullptr;
  return status;
}

}  // namespace run_end
