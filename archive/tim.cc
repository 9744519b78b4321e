#include "archive/tim.h"

// Placeholder until the TIM reader lands.
void read_tim_set(FILE*, int) {}
