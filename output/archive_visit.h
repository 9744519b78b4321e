#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"

// A walk's steps into and out of one file that matched: the walks that go
// forward (the converter's, the listing's) and the viewer's, which also goes
// back and enters a file again, take the same steps.

// Enters the file at `path` (DOS form): begins its console line (its name as
// the path split cuts it; for a file no layout reads, the unsupported-format
// text and the line's end) and reads its catalogue. `catalogue` holds the
// path, name and extension; its layout stays null, and nothing is open, for a
// file no layout reads. Fails for a path too long for the host and an archive
// that cannot be opened, with nothing open. `listing`: no console line, and
// the error told on standard error alone.
outcome enter_archive(run_context* ctx, const char* path, bool listing, archive_catalogue* catalogue);

// Leaves the archive entered: its stream closed, its console line ended
// (unless `listing`), its damage told.
void leave_archive(run_context* ctx, archive_catalogue* catalogue, bool listing);

// Tells on standard error what is wrong with `catalogue`'s archive, if
// anything ("datvista: PATH: cut short (...)"), and notes it in ctx.
void tell_damage(run_context* ctx, const archive_catalogue& catalogue);
