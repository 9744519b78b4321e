#include "run/startup.h"

#include "run/quit.h"

// Placeholder until start-up lands.
void run_datvista(int, char**) { quit_with_message(nullptr, exit_normal); }
