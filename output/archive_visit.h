#pragma once

#include "archive/catalogue.h"
#include "archive/damage.h"
#include "context/run_context.h"

// A walk's steps into and out of one file that matched: the walks that go
// forward (the converter's, the listing's) and the viewer's, which also goes
// back and enters a file again, take the same steps.

// What a walk shows of each file as it goes.
enum class visit_lines {
  console,  // its console line, its damage once the line is done; errors on the console too
  listing,  // no console line; errors on standard error alone
  later,    // neither line nor damage, which the caller shows once every file is read; errors as `console`
};

// Enters the file at `path` (DOS form): begins its console line (its name as
// the path split cuts it; for a file no layout reads, the unsupported-format
// text and the line's end) and reads its catalogue. `catalogue` holds the
// path, name and extension; its layout stays null, and nothing is open, for a
// file no layout reads. Fails for a path too long for the host and an archive
// that cannot be opened, with nothing open.
outcome enter_archive(run_context* ctx, const char* path, visit_lines lines, archive_catalogue* catalogue);

// Leaves the archive entered: its stream closed, its console line ended and
// its damage told (as `lines` says).
void leave_archive(run_context* ctx, archive_catalogue* catalogue, visit_lines lines);

// The console line of a file as enter_archive begins it, for a caller that
// shows it later: its name, and the tabs that bring the text after it to
// column 16.
void write_archive_name(console& out, const char* name, const char* ext);

// Tells on standard error what is wrong with `catalogue`'s archive, if
// anything ("datvista: PATH: cut short (...)"), and notes it in ctx.
void tell_damage(run_context* ctx, const archive_catalogue& catalogue);

// The same for `damage`, found earlier, of the archive at `path`.
void tell_archive_damage(run_context* ctx, const char* path, const archive_damage& damage);
