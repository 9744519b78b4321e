#pragma once
#include <signal.h>

// Standard input when it is a terminal: raw, non-blocking mode taken on first
// use and given back on every way out (normal exit and the signals that end
// or stop the process), and the escape sequences of special keys read as one
// key that is not [ESC].

// Takes the terminal on standard input: learns its settings, changing
// nothing; the restorers are installed when the raw mode is first entered.
// False when standard input is not a terminal.
bool terminal_take();

// The next key, -1 when none is waiting. A special key's sequence gives its
// code (key_sequence.h). Sets *ended when the terminal has hung up.
int terminal_key_poll(bool* ended);

// Has `cleanup` (async-signal-safe) run whenever a signal is about to end the
// process, before it ends; the signals are caught from now on whether or not
// standard input is a terminal. Up to four cleanups, each run once, in the
// order they were first given.
void terminal_on_ending_signal(void (*cleanup)());

// Holds off, on the calling thread, every signal that may end the process
// (all but the faults an instruction raises, which come whatever the mask
// says), so that a file being made is known to the cleanups before any can
// run; the mask before goes to `before`, which the release puts back.
void ending_signals_hold(sigset_t* before);
void ending_signals_release(const sigset_t* before);

// True when a key read ahead (behind an ESC) is still to be given.
bool terminal_has_pending();

// True while the terminal can be read: in raw mode, or ready to enter it (a
// background process must not touch its controlling terminal).
bool terminal_readable();

// Gives the terminal back its settings (also called on exit and signals).
void terminal_restore();
