#include "platform/ml_keys.h"

// Placeholder until key input lands: no keys, input ended.
int ml_key_poll() { return -1; }
bool key_input_ended() { return true; }
void key_wait_for_input() {}
void keys_reset() {}
