#pragma once
#include <cstdint>

// Machine-type flags: 0x20 an NEC PC-98, 0x04 the PC-9821 extended display.
extern uint16_t machine_flags;

// Fills machine_flags. Without an emulated PC-98 screen (no presenter, or the
// user turned the screen off) bit 0x20 stays clear and runs convert only.
void ml_probe_machine();
