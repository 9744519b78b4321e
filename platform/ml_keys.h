#pragma once

#include "platform/host/caption.h"
#include "platform/present/presenter.h"

// Console key input, through the presenter in use: its window's keys while a
// window shows, else standard input (a terminal in raw mode, or a pipe or
// file byte by byte in a viewer run; see keys_posix.h).

// What the key calls give once the presenter cannot go on: no key will
// come, and the run must end; *status says why.
constexpr int key_screen_failed = -2;

// The code of a waiting key (key_codes.h), taken without echo and without
// waiting; -1 when none is waiting.
int ml_key_poll(presenter& screen, screen_status* status);

// The wait of a pause: the presenter shows the monitor at the place `shown`
// names, then this blocks, without spinning the processor, until a key
// comes. The key's code, or -1 when input has ended and no key will ever
// come.
int ml_key_wait(presenter& screen, const picture_caption& shown, screen_status* status);

// The next key of a wait that goes on (after a digit of a count): blocks as
// ml_key_wait does, without showing the monitor again.
int ml_key_wait_more(presenter& screen, screen_status* status);

// True where the keys are a script (a pipe or file on standard input, read
// by a viewer run): each key answers one wait, in order, and none is dropped
// as typed ahead. False for a terminal and a window, whose keys a person types.
bool ml_keys_scripted(presenter& screen);

// A pause that does not wait: the presenter shows the monitor as it is.
// False once the presenter cannot go on.
bool ml_present_screen(presenter& screen, const picture_caption& shown, screen_status* status);
