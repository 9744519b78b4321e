#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/catalogue.h"
#include "context/run_context.h"

// A viewer run over every file that matched, moving on and back among them:
// the archive open now, and what is known of each file entered so far.
struct view_session {
  archive_catalogue catalogue;  // the archive open now, when `open`
  bool open = false;
  std::vector<int> pictures;    // per file: the pictures it gave when last entered, -1 before
  std::vector<int> palette_of;  // per file with pictures: its entry in entry_palettes, -1 before
  // The palette a run going forward enters such a file with (256 entries of
  // blue, green, red, 0).
  std::vector<std::array<uint8_t, 256 * 4>> entry_palettes;
};

// Viewer mode over the files at `paths` (DOS form, in the walk's order), from
// the first picture of the first. Each file is entered as the walk enters it
// (its console line; a file no layout reads told so and passed), its pictures
// shown as the keys move among them, and left (its line ended, its damage
// told) when they move past it; entered again, its line is printed again and
// its archive read again. Ends as the run is to end: go_on past the last
// file, stop, or fail with the run's error filled; an archive still open then
// is view_in_progress.
outcome view_archives(run_context* ctx, const std::vector<std::string>& paths, view_session* session);

// The archive still open when view_archives returned, for the run's end to
// close and tell; null when none is.
archive_catalogue* view_in_progress(view_session* session);
