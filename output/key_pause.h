#pragma once

#include "context/run_context.h"

// What the user answered at the pause after a picture.
enum class pause_answer {
  next,           // go on: Right, Down, Space, Enter, and every key not below
  save,           // [S] or [s]: save the picture shown
  stop,           // [ESC] or [q], or the end of input while waiting: the run ends
  fail,           // the screen cannot show the pictures any more: the run's error says why
  previous,       // Left, Up, Backspace, p: the picture before, across archives
  first,          // Home, g: the archive's first picture
  last,           // End, G: the archive's last picture
  next_archive,   // Page Down: the next archive's first picture
  archive_start,  // Page Up: this archive's first picture, or the previous archive's
  go_to,          // a count, then g, G or Enter: the archive's picture of that number
};

// The largest count a wait takes; more digits keep it there.
constexpr int most_count = 99999999;

// The pause after a picture. With `wait`, waits for a key (the bell first when
// beep_on_wait is set). From a terminal or a window, a key typed while the
// picture was drawn is only looked at for [ESC] (and, in a viewer run, [q]),
// and keys typed before the wait are never its answer; keys from a script (a
// pipe or file) are each the answer of a wait, in order, none dropped.
// Digits at a wait begin a count: g, G or Enter after it answer go_to, with
// the count (from 1, as the title counts; 0 for zeros) in `*picture`; any
// other key forgets it and answers as it does alone. Without `wait`, a key
// typed is only looked at for [ESC] and [q], and a viewer run still shows the
// screen.
pause_answer key_pause(run_context* ctx, bool wait, int* picture = nullptr);

// The pause at the end of a save that [S] asked for: it shows the screen and
// waits for nothing. A key typed meanwhile is looked at for [ESC] and [q] as
// without `wait` above, except from a script, whose next key stays for the
// next wait.
pause_answer save_pause(run_context* ctx);
