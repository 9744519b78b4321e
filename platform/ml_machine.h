#pragma once
#include <cstdint>

#include "platform/present/presenter.h"

// Machine-type flags.
constexpr uint16_t machine_flag_pc98 = 0x20;               // an NEC PC-98
constexpr uint16_t machine_flag_extended_display = 0x04;  // the PC-9821 extended display
extern uint16_t machine_flags;

// Fills machine_flags from the emulated machine, opening `screen` to show it:
// a PC-98 only where its screen can be shown (bit 0x20 clear otherwise, and
// runs convert). How the open came out goes to *opened (converting where it
// was not tried: no PC-98 is emulated).
void ml_probe_machine(presenter& screen, open_result* opened);
