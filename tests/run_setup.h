#pragma once
// For tests and the fuzz targets: a run context as a converter run starts
// it, with the pictures going into `out_dir` (a folder path without its
// final separator), over a fresh state below it.

#include <cstdio>

#include "context/run_context.h"
#include "tests/run_state.h"

inline void start_converter_run(run_context* ctx, const char* out_dir) {
  run_state_reset();
  *ctx = run_context{};
  ctx->io = test_services();
  ctx->settings.display_mode = display_none;
  ctx->settings.convert_only = true;
  ctx->settings.wait_key = false;
  std::snprintf(ctx->out_dir, sizeof ctx->out_dir, "%s\\", out_dir);
}
