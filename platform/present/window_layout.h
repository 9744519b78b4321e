#pragma once

// Where the monitor's picture goes in a window (or on a desktop): scaled by
// the largest whole number at which it fits, or, in an area smaller than the
// monitor, scaled down to fit with its shape kept; centred, the rest border.

struct window_rect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct window_placement {
  int scale = 1;        // the whole-number scale; 0 where the picture is scaled down
  window_rect picture;  // the picture's place in the area, within it
};

// The picture's scale and place in an area of `width` x `height`.
window_placement window_place(int width, int height);

// What to draw of `at`'s picture where only `part` of the area is seen: the
// monitor pixels `from`, drawn into `into`. At a whole scale the whole pixels
// whose squares meet `part` (so that each keeps its square); scaled down, the
// whole picture. Empty (w and h 0) where `part` holds none of it.
struct window_source_part {
  window_rect from;
  window_rect into;
};
window_source_part window_picture_part(const window_placement& at, const window_rect& part);

// The overlap of `a` and `b`; empty (w and h 0) where they do not meet.
window_rect window_overlap(const window_rect& a, const window_rect& b);
