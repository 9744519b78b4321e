#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"

// Converter mode: writes every picture of the catalogue into the output
// folder as a BMP, unseen. A key typed meanwhile is looked at after each
// picture: [ESC] ends the run.
outcome convert_archive(run_context* ctx, const archive_catalogue& catalogue);
