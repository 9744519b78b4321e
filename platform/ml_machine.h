#pragma once
#include <cstdint>

// Machine-type flags.
constexpr uint16_t machine_flag_pc98 = 0x20;               // an NEC PC-98
constexpr uint16_t machine_flag_extended_display = 0x04;  // the PC-9821 extended display
extern uint16_t machine_flags;

// Fills machine_flags from the emulated machine. Without a presenter (no
// screen to show, or the user turned it off) the host is no PC-98: bit 0x20
// stays clear and runs convert only.
void ml_probe_machine();
