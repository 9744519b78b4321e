#pragma once

// Where the monitor's picture goes in a window (or on a desktop): scaled by
// the largest whole number at which it fits, at least 1 (so a window smaller
// than the monitor cuts the picture), and centred; the rest is border.

struct window_placement {
  int scale = 1;
  int x = 0;  // the picture's left edge in the window; negative when it is cut
  int y = 0;  // its top edge
};

// The picture's scale and place in an area of `width` x `height`.
window_placement window_place(int width, int height);
