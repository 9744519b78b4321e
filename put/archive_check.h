#pragma once
#include <string>
#include <vector>

#include "archive/catalogue.h"
#include "platform/host/host.h"
#include "put/archive_changes.h"

// A picture file refused: the line "datvista: FILE: REASON" on standard error.
struct put_problem {
  std::string file;    // the picture file, DOS form
  std::string reason;
};

// What the check of one archive's picture files found.
struct archive_check {
  archive_changes changes;    // what its copy holds in place of its bytes
  int pictures = 0;           // of the archive
  int files = 0;              // pictures that have a file
  int pictures_replaced = 0;  // files that change the archive
  int tables_changed = 0;     // colour tables with entries that change
  int entries_changed = 0;    // those entries
  int refused = 0;            // files refused
};

// Reads the file of every picture of `catalogue` that has one in the folder
// `pictures_dir` (DOS form, no trailing separator), maps it onto the picture
// as the archive holds it, and checks that files whose pictures share bytes
// agree. A colour file whose picture shares its colour table with an indexed
// file that changes the table is mapped onto the table as changed, unless
// it is the picture as the archive holds it. Problems are added to
// `problems`, in the order of the pictures.
void check_archive(host& system, const archive_catalogue& catalogue, const char* pictures_dir, archive_check& out,
                   std::vector<put_problem>& problems);

// What the check found, in words for the archive's console line: "184
// files: 2 pictures replaced, 1 colour table (3 entries) changed", "no
// files: nothing changed", "2 of 184 files refused".
void describe_check(const archive_check& check, char* out, size_t cap);
