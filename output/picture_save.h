#pragma once
#include <cstdio>

#include "archive/catalogue.h"
#include "context/run_context.h"

// Writes `picture`, its pixels read from `stream`, to `path` (a DOS-form
// path) as a line-doubled BMP in the colours of the run's palette: header,
// colour table, rows bottom-up, each twice. The file takes its name only
// once it is whole: one that cannot be created or written fails the run
// (what, which file, why) and leaves the earlier file of that name alone.
outcome save_picture(run_context* ctx, FILE* stream, const catalogue_picture& picture, const char* path);
