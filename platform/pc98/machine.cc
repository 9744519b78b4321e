#include "platform/pc98/machine.h"

pc98_config machine_config;

void pc98_configure(const pc98_config& config) {
  machine_config = config;
  pc98_reset();
}

void pc98_reset() {}
