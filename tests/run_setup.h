#pragma once
// For tests and the fuzz target: the run's globals as a converter run starts
// them, with the pictures going into `out_dir` (a folder path without its
// final separator).

#include <cstdio>

#include "context/out_name.h"
#include "context/settings.h"
#include "tests/run_state.h"

inline void start_converter_run(const char* out_dir) {
  run_state_reset();
  display_mode = display_none;
  convert_only = 1;
  wait_key = 0;
  std::snprintf(out_path, sizeof out_path, "%s\\", out_dir);
}
