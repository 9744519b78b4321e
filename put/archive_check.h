#pragma once
#include <functional>
#include <string>
#include <vector>

#include "archive/catalogue.h"
#include "put/archive_changes.h"
#include "put/picture_file.h"
#include "put/picture_size.h"
#include "put/put_status.h"

// A picture file refused: the line "datvista: FILE: REASON" on standard error.
struct put_problem {
  std::string file;    // the picture file, DOS form
  std::string reason;
};

// The file a picture of the archive has, as the picture folder offers it.
struct picture_offer {
  std::string path;                 // DOS form; empty: the picture has no file
  std::vector<std::string> others;  // other names of the same picture there (another case, .bmp and .png)
};

// Reads the picture file at a DOS-form path for a picture of `wanted`'s size.
using picture_reader = std::function<put_status(const std::string& path, const picture_size& wanted, picture_file& out)>;

// What the check of one archive's picture files found.
struct archive_check {
  archive_changes changes;    // what its copy holds in place of its bytes
  int pictures = 0;           // of the archive
  int files = 0;              // pictures that have a file
  int pictures_replaced = 0;  // files that change the archive
  int tables_changed = 0;     // colour tables with entries that change
  int entries_changed = 0;    // those entries
  int refused = 0;            // files refused
  // Pictures that change though they have no file, or one that changes
  // nothing: they share bytes that files change. Their file names.
  std::vector<std::string> changing_with;
};

// Reads the file of every picture of `catalogue` that `offers` gives one
// (one offer a picture), maps it onto the picture as the archive holds it,
// and checks that files whose pictures share bytes agree, into `out`:
// - pictures that share a colour table are taken together: indexed files
//   whose palette keeps the table's order change entries in place, every
//   other file is mapped by colour onto the table as they change it (but a
//   file that is its picture as the archive holds it stays so), and the
//   colours the table does not hold take entries that no picture shown in
//   the table uses; where too few are free, the files are refused, naming
//   the pictures that share the table;
// - the changes of all files are settled over the archive's bytes
//   (`read_original`), disagreements refused;
// - every picture that changes with them is named.
// Problems are added to `problems`, in the order of the pictures.
void check_archive(const archive_catalogue& catalogue, const original_reader& read_original,
                   const std::vector<picture_offer>& offers, const picture_reader& read_file, archive_check& out,
                   std::vector<put_problem>& problems);

// What the check found, in words for the archive's console line: "184
// files: 2 pictures replaced, 1 colour table (3 entries) changed; HITO01.bmp
// changes with them", "no files: nothing changed", "2 of 184 files refused";
// in a run that writes nothing (`written` false), no word of a change.
std::string describe_check(const archive_check& check, bool written);
