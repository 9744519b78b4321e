#pragma once
#include <cstddef>

#include "platform/host/console.h"
#include "platform/host/dos_path.h"

// Where the user is: the archive and picture the screen shows, for the
// presenters that tell the user (the window's title, the frames' list). The
// run names the archive and how many pictures it gives; each picture emitted
// takes the next place; a save on [S] is noted until the picture after the
// next one. Names are kept as they are shown (name_as_shown).

struct picture_caption {
  char archive[16] = {};                    // as the console prints it: "BG.DAT"
  int archive_place = 0;                    // its place among the files the run matched, from 1; 0 untold
  int archives = 0;                         // how many files the run matched
  int pictures = 0;                         // how many pictures the archive gives
  char picture[32] = {};                    // the name its BMP has or would have: "BG0a.bmp"
  int place = 0;                            // its place among the archive's pictures, from 1
  bool saving = false;                      // the pause is the one at the end of a save on [S]
  char saved[host_path_max + 32] = {};      // the file saved last, as messages show paths; or empty
  bool saved_before = false;                // the save noted was of the picture before this one
  console_encoding shown_in = console_encoding::utf8;  // the console's, which names are shown for
};

// A new archive, `name` + `ext` as the console prints them, of `pictures`
// pictures: no picture yet, no save noted (the encoding stays).
void caption_archive(picture_caption* caption, const char* name, const char* ext, int pictures);

// The archive's place among the `archives` files the run matched (from 1).
void caption_archive_place(picture_caption* caption, int place, int archives);

// The next picture of the archive, saved or to be saved as `file_name`. A
// save noted before the previous picture is forgotten.
void caption_picture(picture_caption* caption, const char* file_name);

// Picture `place` (from 1) of the archive, reached other than from the one
// before it (a jump, a step back), as `file_name`: no save noted.
void caption_picture_at(picture_caption* caption, const char* file_name, int place);

// The picture shown was saved as `out_path` (a DOS-form path): the save's
// pause comes next.
void caption_saved(picture_caption* caption, const char* out_path);
