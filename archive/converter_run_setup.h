#pragma once
// For tests and the fuzz target: the run's globals as a converter run starts
// them, with the pictures going into `out_dir` (a folder path without its
// final separator).

#include <cstdio>

#include "archive/clut.h"
#include "output/screen/draw.h"
#include "platform/ml_ems.h"
#include "run/out_name.h"
#include "run/settings.h"
#include "stream/cache_stream.h"

inline void start_converter_run(const char* out_dir) {
  settings_reset();
  display_mode = 0;
  convert_only = 1;
  wait_key = 0;
  palette_reset();
  out_name_reset();
  draw_reset();
  cache_stream_reset();
  ems_substitute_reset(-1);
  std::snprintf(out_path, sizeof out_path, "%s\\", out_dir);
}
