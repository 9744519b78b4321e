#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"

// The listing of `datvista --list`: tab-separated, one line per picture
//   archive picture width height bits colours pixels table state
// (the archive as the console prints it, the picture's BMP name, its size as
// stored, its depth and colour count, the offsets of its pixels and of its
// colour table in 0x hex, and "ok" or "cut short (HELD of NEEDED bytes)").

// The header line.
void list_header(console& out);

// The lines of the catalogue's pictures. Never fails.
outcome list_archive(run_context* ctx, const archive_catalogue& catalogue);

// The line of a file that no layout reads: "unsupported" in the state.
void list_unsupported(console& out, const char* name, const char* ext);
