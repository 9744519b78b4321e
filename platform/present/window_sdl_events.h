#pragma once

// The window's events: key presses queued as console key codes (a full
// queue drops keys, like a full keyboard buffer), the mouse's wheel and
// buttons as the arrows (down and the left button as [Right], up and the
// right button as [Left]), F11 switching full screen
// (no key of the PC-98: it is not queued), uncovering and resizing passed on
// to the painter, and closing the window taken as [ESC], after which no
// key comes.

// An empty queue, no close asked (a new window).
void window_events_reset();

// Takes every waiting event.
void window_events_take();

// Blocks until an event comes, at most `ms` milliseconds, and takes it.
void window_events_wait(int ms);

// The next queued key, -1 when none is waiting.
int window_key_take();
bool window_keys_waiting();

// True once the window was closed (or the desktop asked the program to quit).
bool window_close_asked();
