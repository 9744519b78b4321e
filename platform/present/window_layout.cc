#include "platform/present/window_layout.h"

#include <algorithm>

#include "platform/pc98/monitor.h"

window_placement window_place(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  window_placement at;
  at.scale = std::min(width / monitor_width, height / monitor_height);
  int w = monitor_width * at.scale;
  int h = monitor_height * at.scale;
  if (at.scale == 0) {
    // The side that is shorter in the monitor's proportions decides; the
    // other is rounded to the nearest pixel.
    if (width * monitor_height <= height * monitor_width) {
      w = width;
      h = (width * monitor_height + monitor_width / 2) / monitor_width;
    } else {
      h = height;
      w = (height * monitor_width + monitor_height / 2) / monitor_height;
    }
  }
  at.picture = {(width - w) / 2, (height - h) / 2, w, h};
  return at;
}

window_rect window_overlap(const window_rect& a, const window_rect& b) {
  int left = std::max(a.x, b.x), right = std::min(a.x + a.w, b.x + b.w);
  int top = std::max(a.y, b.y), bottom = std::min(a.y + a.h, b.y + b.h);
  if (left >= right || top >= bottom) return {};
  return {left, top, right - left, bottom - top};
}

// The monitor pixels [first, end) that cover [from, to) of a picture whose
// pixels are `scale` wide and begin at `origin`.
static void cover(int origin, int scale, int from, int to, int* first, int* end) {
  *first = (from - origin) / scale;
  *end = (to - origin + scale - 1) / scale;
}

window_source_part window_picture_part(const window_placement& at, const window_rect& part) {
  window_rect shown = window_overlap(at.picture, part);
  if (shown.w == 0) return {};
  if (at.scale == 0) return {{0, 0, monitor_width, monitor_height}, at.picture};
  int left, right, top, bottom;
  cover(at.picture.x, at.scale, shown.x, shown.x + shown.w, &left, &right);
  cover(at.picture.y, at.scale, shown.y, shown.y + shown.h, &top, &bottom);
  window_source_part p;
  p.from = {left, top, right - left, bottom - top};
  p.into = {at.picture.x + left * at.scale, at.picture.y + top * at.scale, p.from.w * at.scale, p.from.h * at.scale};
  return p;
}
