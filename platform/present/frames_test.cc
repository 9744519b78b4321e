// The frames presenter keeps each frame as the monitor's colour indexes and
// palette (monitor_indexed): through that palette they must give exactly the
// picture monitor_frame paints, on every screen the monitor can show.

#include <cstring>

#include "globals/palette.h"
#include "globals/settings.h"
#include "machine_fixture.h"
#include "output/screen/draw.h"
#include "output/screen/screen.h"
#include "platform/pc98/monitor.h"

namespace machine_test {
namespace {

class FramesIndexed : public MachineTest {};

TEST_F(FramesIndexed, IndexesThroughThePaletteAreTheMonitorsPicture) {
  static uint8_t rgb[monitor_frame_bytes];
  static uint8_t indexes[monitor_width * monitor_height];
  static uint8_t colours[256 * 3];
  uint8_t row[640];
  for (int i = 0; i < 640; ++i) row[i] = static_cast<uint8_t>(i * 7 + 3);
  for (const char* machine : {"pc9821", "pc9821-256", "pc9821+board"}) {
    for (bool restored : {false, true}) {
      SCOPED_TRACE(std::string(machine) + (restored ? ", screen given back" : ", a picture shown"));
      use_machine(machine);
      for (int i = 0; i < 256 * 4; ++i) palette[i] = static_cast<uint8_t>(i * 13 + 1);
      display_mode = screen_setup();
      ASSERT_NE(display_mode, display_none);
      show_board_screen(1);
      load_palette();
      for (int y = 0; y < 480; y += 3) draw_rows(y % 50, y, 640 - y % 50, 1, row);
      if (restored) screen_restore();
      monitor_frame(rgb);
      ASSERT_TRUE(monitor_indexed(indexes, colours));
      bool same = true;
      for (int i = 0; i < monitor_width * monitor_height && same; ++i)
        same = std::memcmp(rgb + 3 * i, colours + 3 * indexes[i], 3) == 0;
      EXPECT_TRUE(same);
      if (!restored) {
        EXPECT_NE(std::memcmp(rgb, rgb + 3 * 640 * 240, 3 * 640), 0) << "a picture, not a blank screen";
      }
    }
  }
}

}  // namespace
}  // namespace machine_test
