#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"

// The listing of `datvista --list`: a row per picture, and one for each file
// that matched and gives none, with the fields
//   archive picture width height bits colours pixels table state path
// (the archive as the console prints it, the picture's BMP name, its size as
// stored, its depth and colour count, the offsets of its pixels and of its
// colour table, "ok" or "cut short (HELD of NEEDED bytes)", and the path as
// the walk found it: the folder as given, the name as the file system spells
// it). Tab-separated under a header line, offsets in 0x hex; with
// settings.listing_json one JSON object a line instead, offsets as numbers
// and the fields a file's row lacks null. Names are shown as everywhere (a
// control character as '?'); JSON is UTF-8 whatever the locale, a byte that
// begins no UTF-8 character shown as '?' too.

// The header line (none for JSON).
void list_header(const run_context* ctx);

// The rows of the catalogue's pictures; for an archive that gives none, one
// row with the state "no TIM image found". Never fails.
outcome list_archive(run_context* ctx, const archive_catalogue& catalogue);

// The row of a file that matched and gives no picture: `state` says why
// ("unsupported", "cannot be opened: REASON"). `name` and `ext` as the path
// split cuts them, `path` in DOS form.
void list_file_state(const run_context* ctx, const char* name, const char* ext, const char* path, const char* state);
