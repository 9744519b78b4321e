#pragma once

// Console key input. Keys come from standard input: a terminal is put in raw,
// non-blocking mode on first use and given back on every way out (signals
// included); a pipe or file is read byte by byte. A terminal's escape
// sequence for a special key counts as one key other than [ESC].

// The code (0-255) of a waiting key, taken without echo and without waiting;
// -1 when none is waiting. A special key of a terminal gives 0.
int ml_key_poll();

// True once standard input has ended (end of a pipe or file, a closed input):
// no key will ever come.
bool key_input_ended();

// Blocks until a key may be waiting, or a short while has passed, without
// spinning the processor.
void key_wait_for_input();

// Test seams: forget what was learnt about standard input (after it was
// replaced) and give a terminal back its settings; and the number of times
// key_wait_for_input was entered since then, so that a test can send a key
// once a wait has begun.
void keys_reset();
unsigned long key_waits_entered();
