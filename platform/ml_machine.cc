#include "platform/ml_machine.h"

uint16_t machine_flags = 0;

// No emulated PC-98 yet: every run is a converter run.
void ml_probe_machine() { machine_flags = 0; }
