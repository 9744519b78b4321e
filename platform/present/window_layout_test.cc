#include "platform/present/window_layout.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, LargestWholeScaleCentred) {
  struct placement_case {
    int width, height;
    int scale, x, y;
  };
  const placement_case cases[] = {
      {640, 480, 1, 0, 0},      // the monitor's own size
      {1280, 960, 2, 0, 0},     // exactly twice
      {1279, 960, 1, 319, 240}, // one column short of twice
      {1280, 959, 1, 320, 239}, // one line short of twice
      {1920, 1080, 2, 320, 60}, // a full-HD desktop: the height decides
      {3840, 2160, 4, 640, 120},
      {1001, 700, 1, 180, 110}, // an odd margin: the extra column goes right
      {600, 400, 1, -20, -40},  // smaller than the monitor: still 1, cut evenly
      {0, 0, 1, -320, -240},
  };
  for (const placement_case& c : cases) {
    window_placement at = window_place(c.width, c.height);
    EXPECT_EQ(at.scale, c.scale) << c.width << " x " << c.height;
    EXPECT_EQ(at.x, c.x) << c.width << " x " << c.height;
    EXPECT_EQ(at.y, c.y) << c.width << " x " << c.height;
  }
}
