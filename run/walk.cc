#include "run/walk.h"

// Placeholder until the walk lands.
void enumerate_inputs(const char*) {}
int dispatch_archive(const char*) { return 0; }
