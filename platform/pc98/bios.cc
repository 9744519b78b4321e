#include "platform/pc98/bios.h"

bios_state bios;

void bios_reset() { bios = bios_state{}; }
