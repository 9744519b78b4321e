#include "platform/present/window_layout.h"

#include <gtest/gtest.h>

static bool operator==(const window_rect& a, const window_rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

static std::ostream& operator<<(std::ostream& out, const window_rect& r) {
  return out << r.w << " x " << r.h << " at (" << r.x << ", " << r.y << ")";
}

TEST(WindowPlacement, LargestWholeScaleOrScaledDownCentred) {
  struct placement_case {
    int width, height;
    int scale;
    window_rect picture;
  };
  const placement_case cases[] = {
      {640, 480, 1, {0, 0, 640, 480}},          // the monitor's own size
      {1280, 960, 2, {0, 0, 1280, 960}},        // exactly twice
      {1279, 960, 1, {319, 240, 640, 480}},     // one column short of twice
      {1280, 959, 1, {320, 239, 640, 480}},     // one line short of twice
      {1920, 1080, 2, {320, 60, 1280, 960}},    // a full-HD desktop: the height decides
      {3840, 2160, 4, {640, 120, 2560, 1920}},
      {1001, 700, 1, {180, 110, 640, 480}},     // an odd margin: the extra column goes right
      {20000, 20000, 31, {80, 2560, 19840, 14880}},
      // Smaller than the monitor: scaled down to fit, the shape kept.
      {320, 240, 0, {0, 0, 320, 240}},          // exactly half
      {639, 480, 0, {0, 0, 639, 479}},          // one column short: the width decides
      {640, 479, 0, {0, 0, 639, 479}},          // one line short: the height decides
      {600, 400, 0, {33, 0, 533, 400}},         // wide: the height decides, 533.3 rounded
      {300, 1000, 0, {0, 387, 300, 225}},       // tall and narrow
      {2000, 300, 0, {800, 0, 400, 300}},       // far wider than the monitor, too low for it
      {1, 1, 0, {0, 0, 1, 1}},
      {0, 0, 0, {0, 0, 0, 0}},
  };
  for (const placement_case& c : cases) {
    window_placement at = window_place(c.width, c.height);
    EXPECT_EQ(at.scale, c.scale) << c.width << " x " << c.height;
    EXPECT_EQ(at.picture, c.picture) << c.width << " x " << c.height;
  }
}

TEST(WindowPlacement, PartSeenDrawsWholeMonitorPixels) {
  struct part_case {
    const char* what;
    int width, height;
    window_rect seen, from, into;
  };
  const part_case cases[] = {
      {"all of it seen", 1400, 1000, {0, 0, 1400, 1000}, {0, 0, 640, 480}, {60, 20, 1280, 960}},
      {"the middle, cutting squares", 1400, 1000, {61, 23, 10, 5}, {0, 1, 6, 3}, {60, 22, 12, 6}},
      {"the border only", 1400, 1000, {0, 0, 60, 1000}, {}, {}},
      {"nothing seen", 1400, 1000, {}, {}, {}},
      {"a huge window's middle", 20000, 20000, {9300, 9500, 1400, 1000}, {297, 223, 46, 34}, {9287, 9473, 1426, 1054}},
      {"scaled down: the whole picture", 320, 240, {100, 0, 10, 10}, {0, 0, 640, 480}, {0, 0, 320, 240}},
      {"scaled down, its border", 400, 240, {0, 0, 40, 240}, {}, {}},
  };
  for (const part_case& c : cases) {
    window_source_part part = window_picture_part(window_place(c.width, c.height), c.seen);
    EXPECT_EQ(part.from, c.from) << c.what;
    EXPECT_EQ(part.into, c.into) << c.what;
  }
}

TEST(WindowPlacement, Overlap) {
  EXPECT_EQ(window_overlap({0, 0, 10, 10}, {5, -5, 10, 10}), (window_rect{5, 0, 5, 5}));
  EXPECT_EQ(window_overlap({0, 0, 10, 10}, {10, 0, 5, 5}), (window_rect{}));  // edges touch: nothing shared
}
