#pragma once
#include <cstddef>

#include "platform/host/caption.h"
#include "platform/host/dos_path.h"

// A presenter shows the emulated monitor to a person and, while it shows, is
// where keys come from. One is in use per run: none (nothing shown, keys from
// standard input), the headless frames presenter (keys from standard input),
// or a window. In a window run keys come from the window alone: standard
// input is never read and the terminal's modes never changed, also before the
// window opens at the first pause that shows the monitor (no key is waiting
// then).
//
// No presenter ends the process: one that cannot go on (its display lost, a
// frame it cannot write) says why through presenter_fail and answers from
// then on as if input had ended; the run's own end then reports it. One that
// the user asked for and that cannot open says why through presenter_refuse,
// and the run's start-up then ends the run.
struct presenter {
  // Makes ready to show a screen, when a viewer run first looks for one;
  // false when it cannot (the run then converts, or ends where the
  // presenter refused it).
  bool (*open)();
  // Shows what the monitor shows now, at the place `caption` names; called
  // at each pause of a viewer run.
  void (*show)(const picture_caption& caption);
  // The code of a waiting key, -1 when none is waiting.
  int (*poll_key)();
  // Blocks until a key may be waiting or a short while has passed.
  void (*wait_for_input)();
  // True once no key will ever come.
  bool (*input_ended)();
  // True where the keys are a script (a pipe or file on standard input):
  // every key is taken in order, none dropped as typed ahead.
  bool (*keys_scripted)();
  // Gives back what the presenter holds (a window); at the end of the run.
  void (*close)();
};

// Nothing shown; keys from standard input.
extern const presenter no_presenter;

// The open and close of a presenter that holds nothing.
bool presenter_open_always();
void presenter_close_nothing();

// The presenter in use; no_presenter until another is installed.
const presenter& current_presenter();

// Puts `p` in use (null: no_presenter) and forgets any earlier failure.
void presenter_install(const presenter* p);

// The run converts: the presenter in use gives back what it holds and
// no_presenter takes its place, so that keys come from the terminal.
void presenter_stand_down();

// Opens the presenter in use; where it cannot open, no_presenter takes its
// place (with no failure recorded) and the result is false.
bool presenter_open();

// A presenter that the setting `setting` ("DATVISTA_SCREEN=window") asked for
// cannot open: writes "datvista: SETTING: REASON" on standard error, and the
// run is to end as on a setting it does not accept, before it reads anything.
void presenter_refuse(const char* setting, const char* reason);

// True once presenter_refuse was called since the presenter was installed.
bool presenter_refused();

// Why a run that was to show its pictures by default converts instead, as
// the user is told it ("no display", "DISPLAY=:99: cannot be opened (...)"):
// noted where no screen could be had without the user asking for one (not
// for -c, DATVISTA_SCREEN=off or a machine without the screen). Empty where
// nothing was noted since the presenter was installed.
void presenter_note_converting(const char* why);
const char* presenter_converting_note();

// What a presenter that cannot go on tells the user.
enum class presenter_fault {
  none,
  display_lost,       // the window or its display is gone
  frame_not_written,  // a frame file could not be written
  trace_not_written,  // the trace file (DATVISTA_TRACE) could not be written
};

struct presenter_failure {
  presenter_fault fault = presenter_fault::none;
  char what[host_path_max + 32] = {};  // the file or display, as standard error names it
  char reason[256] = {};
};

// Records why the presenter in use cannot go on (the first reason counts).
void presenter_fail(presenter_fault fault, const char* what, const char* reason);

// The failure recorded since the presenter was installed; fault none while
// it can go on.
const presenter_failure& presenter_failed();

// The failure recorded, for a caller that tells the user of it and ends the
// run; from then on it counts as told.
const presenter_failure& presenter_failure_to_tell();

// True once the failure recorded was handed on to be told (by the call
// above, or by presenter_settle).
bool presenter_failure_told();

// At the run's end: waits until the presenter in use has shown all it was
// asked to show (the frames presenter writes its frames behind the run) and
// the trace file has what the run did. False when either could not go on;
// presenter_failed says why, and the caller is to tell it.
bool presenter_settle();

// Has presenter_settle call `settle` (what a presenter that shows behind the
// run waits on, or the trace's writing), in the order given; each once.
void presenter_on_settle(void (*settle)());
