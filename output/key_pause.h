#pragma once

// The pause after a picture: [ESC] ends the run; with wait_key set, waits for
// a key (the bell first when beep_on_wait is set) and returns 1 for [S]/[s],
// 0 for any other key. Returns 0 at once when wait_key is 0. Keys typed
// before the wait are never its answer. The end of input while waiting ends
// the run like [ESC].
int key_pause();
