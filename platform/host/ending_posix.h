#pragma once
// What the process does when a signal ends it, before it ends: every file
// made whole and not yet committed is removed, the hooks run (a trace put in
// place), and the terminal gets its settings back; then the signal takes its
// earlier action. A signal handler reads all of it, so it is the process's
// own, in this file alone; the rest of the host reaches it through these
// calls. Only SIGKILL can leave a file behind.

#include <termios.h>

#include <cstddef>

#include "platform/host/host.h"

// A file made whole and not yet committed: its folder (open) and its two names.
struct held_file;

// Holds the file `temp_name` in the folder `dir_fd`, to be renamed to
// `final_name` there: removed if the process is ended from outside. The
// names are copied (at most 255 bytes each). Null where memory runs out.
held_file* ending_hold(int dir_fd, const char* temp_name, const char* final_name);
// Lets the file go: it is no longer removed (it was renamed, or removed).
void ending_let_go(held_file* file);
// The held file's names and folder.
int ending_folder(const held_file* file);
const char* ending_temp_name(const held_file* file);
const char* ending_final_name(const held_file* file);

void ending_add_hook(ending_hook hook, void* context);
void ending_remove_hook(ending_hook hook, void* context);

// A step the end must not cut in two (see host::step_begin).
bool ending_step_begin();
void ending_step_end();

// Holds off, on the calling thread, every signal that may end the process
// (all but the faults an instruction raises), while it lives: a batch of
// renames that must happen whole.
class ending_signals_held {
 public:
  ending_signals_held();
  ~ending_signals_held();
  ending_signals_held(const ending_signals_held&) = delete;
  ending_signals_held& operator=(const ending_signals_held&) = delete;

 private:
  sigset_t before_;
};

// Holds the same signals off the calling thread for the rest of its life
// (a worker's: the run's own thread takes them).
void ending_signals_hold_here();

// The terminal on standard input: its settings as found and the raw mode,
// given back by every way out (normal exit and the signals that end or stop
// the process). After a stop the raw mode comes back, unless the process
// then runs in the background. `saved` is the settings found, `raw` those
// to run in.
void ending_keep_terminal(const struct termios& saved, const struct termios& raw);
// Enters the raw mode kept (installing the signal handlers first); true
// where it is on.
bool ending_terminal_raw();
bool ending_terminal_is_raw();
// Gives the terminal its settings back.
void ending_terminal_restore();

// Job control only stops a background process for touching its controlling
// terminal; a terminal that is not ours (no foreground group to ask) is free.
bool ending_in_foreground();

// The signal handlers, installed (again for a signal whose action was set
// since: a library may have taken one).
void ending_install();
// The same the first time only: the cheap call before each file is made.
void ending_installed();
