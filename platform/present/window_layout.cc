#include "platform/present/window_layout.h"

#include <algorithm>

#include "platform/pc98/monitor.h"

window_placement window_place(int width, int height) {
  window_placement at;
  at.scale = std::max(1, std::min(width / monitor_width, height / monitor_height));
  at.x = (width - monitor_width * at.scale) / 2;
  at.y = (height - monitor_height * at.scale) / 2;
  return at;
}
