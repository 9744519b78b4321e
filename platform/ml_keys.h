#pragma once

#include "platform/host/caption.h"

// Console key input, through the presenter in use: its window's keys while a
// window shows, else standard input (a terminal in raw mode, or a pipe or
// file byte by byte in a viewer run; see stdin_keys.h).

// What the key calls give once the presenter cannot go on (see
// ml_screen_fault): no key will come, and the run must end.
constexpr int key_screen_failed = -2;

// The code of a waiting key (key_codes.h), taken without echo and without
// waiting; -1 when none is waiting.
int ml_key_poll();

// The wait of a pause: the presenter shows the monitor at the place
// `shown` names, then this blocks, without spinning the processor, until a
// key comes. The key's code, or -1 when input has ended and no key will ever
// come.
int ml_key_wait(const picture_caption& shown);

// The next key of a wait that goes on (after a digit of a count): blocks as
// ml_key_wait does, without showing the monitor again.
int ml_key_wait_more();

// True where the keys are a script (a pipe or file on standard input, read
// by a viewer run): each key answers one wait, in order, and none is dropped
// as typed ahead. False for a terminal and a window, whose keys a person types.
bool ml_keys_scripted();

// A pause that does not wait: the presenter shows the monitor as it is.
// False once the presenter cannot go on.
bool ml_present_screen(const picture_caption& shown);

// Why the presenter stopped, once a call above said so; the caller tells it
// and ends the run.
struct screen_fault {
  bool frame_not_written;  // a frame file could not be written (else the display was lost, or the trace file failed)
  const char* what;        // the file or display, as standard error names it
  const char* reason;
};
screen_fault ml_screen_fault();

// The run converts from here on: keys come from a terminal on standard input
// only (a pipe or file there is never read, so a script's input survives),
// never from a presenter's window.
void keys_converting();

// Forgets what was learnt about standard input (after it was replaced) and
// gives a terminal back its settings.
void keys_reset();
