#pragma once
#include <cstdint>

#include "archive/catalogue.h"
#include "context/run_context.h"

// Viewer mode within one archive: its pictures shown on the 256-colour screen,
// a pause after each, and the moves that the answers ask for (pause_answer).

// How the view of an archive begins.
struct archive_entry_way {
  int start = 0;                           // the picture shown first
  bool going_on = true;                    // from the last picture shown, the archive before's last: forward steps
  bool archives_before = false;            // an archive with pictures comes before this one
  const uint8_t* entry_palette = nullptr;  // the palette as a forward run enters the archive
  int place = 0;                           // the archive's place among the files matched, from 1; 0 untold
  int archives = 0;                        // how many files matched
};

// Where the view of an archive ended.
enum class archive_exit {
  forward,        // on to the next archive's first picture: past the last picture, or Page Down
  back_to_last,   // back from the first picture to the archive before's last
  back_to_first,  // Page Up at the first picture: to the archive before's first
  stop,           // the run ends ([ESC], [q], the end of input)
  fail,           // the run's error says why
};

struct archive_view_end {
  archive_exit how = archive_exit::forward;
  bool from_last = false;  // forward from the last picture: the run holds the palette it leaves with
};

// Shows the pictures of `catalogue`, from `way.start`, until an answer leaves
// the archive. [S] saves the picture shown into the output folder, then goes
// on; a move back from the first picture stays there (the wait rings again)
// when no archive with pictures comes before.
archive_view_end view_pictures(run_context* ctx, const archive_catalogue& catalogue, const archive_entry_way& way);

// Viewer mode over `catalogue` alone, from its first picture, going on from
// the screen as it is: go_on once an answer goes on past the archive, stop or
// fail as the run is to end.
outcome view_archive(run_context* ctx, const archive_catalogue& catalogue);
