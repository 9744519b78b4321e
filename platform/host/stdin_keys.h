#pragma once

// Keys from standard input: a terminal (see terminal.h), or a pipe or file
// read byte by byte whose end is the end of input; on both a special key's
// escape sequence is one key (key_sequence.h).

// Learns what standard input is (a terminal, a pipe or file, or closed), as
// the first use otherwise would.
void stdin_keys_learn();

// From now on a pipe or file on standard input is never read (a run that
// converts leaves a script's input alone); a terminal still is. Until
// stdin_keys_reset.
void stdin_keys_terminal_only();

// The code of a waiting key (key_codes.h), -1 when none is waiting. A
// terminal's escape sequence is one key, on a pipe or file too.
int stdin_key_poll();

// True once standard input has ended (end of a pipe or file, a closed input,
// a terminal that hung up): no key will ever come.
bool stdin_input_ended();

// True where standard input is a pipe or file that is read for keys: a
// script of keys, each taken in order.
bool stdin_keys_scripted();

// Blocks until a key may be waiting or a short while has passed, without
// spinning the processor.
void stdin_wait_for_input();

// Forgets what was learnt about standard input and gives a terminal back.
void stdin_keys_reset();
