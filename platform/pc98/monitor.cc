#include "platform/pc98/monitor.h"

#include <cstring>

void monitor_frame(uint8_t rgb[monitor_frame_bytes]) { std::memset(rgb, 0, monitor_frame_bytes); }

uint64_t monitor_generation() { return 0; }
