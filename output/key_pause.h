#pragma once

#include "context/run_context.h"

// What the user answered at the pause after a picture.
enum class pause_answer {
  next,           // go on: Right, Down, Space, Enter, and every key not below
  save,           // [S] or [s]: save the picture shown
  stop,           // [ESC] or [q], or the end of input while waiting: the run ends
  fail,           // the screen cannot show the pictures any more: the run's error says why
  previous,       // Left, Up, Backspace: the picture before, across archives
  first,          // Home: the archive's first picture
  last,           // End: the archive's last picture
  next_archive,   // Page Down: the next archive's first picture
  archive_start,  // Page Up: this archive's first picture, or the previous archive's
};

// The pause after a picture. A key typed while the picture was drawn is only
// looked at for [ESC] (and, in a viewer run, [q]). With `wait`, waits for a
// key (the bell first when beep_on_wait is set); keys typed before the wait
// are never its answer. Without it, a viewer run still shows the screen.
pause_answer key_pause(run_context* ctx, bool wait);
