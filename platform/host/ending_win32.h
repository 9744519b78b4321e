#pragma once
// What the process does when it is ended from outside on Windows (Ctrl-C,
// Ctrl-Break, the console window closed, the user logging off), before it
// ends: the hooks run, then every file made whole and not yet committed is
// removed; then the process ends as the default handler would end it. The
// console runs the handler on a thread of its own, beside the program's, so
// the lists are kept under a lock; once the end has come no file is held
// anew and no step begins. Only a process killed outright (TerminateProcess,
// the task manager's "End task") can leave a file behind.

#include <string>

#include "platform/host/host.h"

// Holds the file at `temp_path` (the caller keeps the string alive until it
// lets go): removed if the process is ended from outside. False once that
// end has begun: the caller then makes no file.
bool ending_hold(const std::wstring* temp_path);
// Lets the file go: it is no longer removed (it was renamed, or removed).
void ending_let_go(const std::wstring* temp_path);
// Locks out the end while a held file is made or let go: a file is never
// created after the end removed the held ones. Any thread.
class ending_held_lock {
 public:
  ending_held_lock();
  ~ending_held_lock();
  ending_held_lock(const ending_held_lock&) = delete;
  ending_held_lock& operator=(const ending_held_lock&) = delete;
};
// True once the end from outside has begun.
bool ending_begun();

void ending_add_hook(ending_hook hook, void* context);
void ending_remove_hook(ending_hook hook, void* context);

// A step the end must not cut in two (see host::step_begin).
bool ending_step_begin();
void ending_step_end();

// The console's control handler, installed once.
void ending_install();

// What the handler does for a control event, without ending the process
// (for tests): true where the event is one that ends the run, whose clean-up
// then ran. ending_forget_end makes the process one whose end has not come.
bool ending_run_for_event(unsigned long event);
void ending_forget_end();
