#pragma once

// Puts the whole run state back as a fresh process has it: the settings, the
// path buffers, the palette, the stream and its EMS pool, the screen and
// drawing state, the console, the key input, the presenter and the emulated
// machine. Every test fixture starts from here.
void run_state_reset();
