#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"

// Viewer mode: shows each picture of the catalogue on the 256-colour screen
// and pauses after it; [S] saves the picture shown into the output folder,
// [ESC] ends the run.
outcome view_archive(run_context* ctx, const archive_catalogue& catalogue);
