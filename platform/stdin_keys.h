#pragma once

// Keys from standard input: a terminal (see terminal.h), or a pipe or file
// read byte by byte whose end is the end of input.

// Learns what standard input is (a terminal, a pipe or file, or closed), as
// the first use otherwise would.
void stdin_keys_learn();

// The code (0-255) of a waiting key, -1 when none is waiting.
int stdin_key_poll();

// True once standard input has ended (end of a pipe or file, a closed input,
// a terminal that hung up): no key will ever come.
bool stdin_input_ended();

// Blocks until a key may be waiting or a short while has passed, without
// spinning the processor.
void stdin_wait_for_input();

// Forgets what was learnt about standard input and gives a terminal back.
void stdin_keys_reset();
