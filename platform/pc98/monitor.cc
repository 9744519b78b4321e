#include "platform/pc98/monitor.h"

#include <cstring>

#include "platform/pc98/bios.h"
#include "platform/pc98/board.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mode_port.h"
#include "platform/pc98/palette_ports.h"

static_assert(board_width == monitor_width && board_height == monitor_height);

// Rows of colour indexes, `width` apart, through one palette.
static void paint(const uint8_t* indexes, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                  uint8_t* rgb) {
  for (int i = 0; i < monitor_width * monitor_height; ++i) {
    const uint8_t c = indexes[i];
    rgb[3 * i] = red[c];
    rgb[3 * i + 1] = green[c];
    rgb[3 * i + 2] = blue[c];
  }
}

void monitor_frame(uint8_t rgb[monitor_frame_bytes]) {
  if (board.open && board.output) {
    paint(board.surface, board.red, board.green, board.blue, rgb);
  } else if (mode_port.mode_256 && bios.graphics_shown) {
    // The frame buffer's first 480 lines; its lines are as wide as the monitor.
    static_assert(frame_width == monitor_width && frame_lines >= monitor_height);
    paint(memory.frame, palette_ports.red, palette_ports.green, palette_ports.blue, rgb);
  } else {
    std::memset(rgb, 0, monitor_frame_bytes);
  }
}

uint64_t monitor_generation() { return pc98_generation(); }

static void take_indexed(const uint8_t* source, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                         uint8_t* indexes, uint8_t* palette) {
  std::memcpy(indexes, source, monitor_width * monitor_height);
  for (int c = 0; c < 256; ++c) {
    palette[3 * c] = red[c];
    palette[3 * c + 1] = green[c];
    palette[3 * c + 2] = blue[c];
  }
}

// Follows monitor_frame's choice of picture.
bool monitor_indexed(uint8_t indexes[monitor_width * monitor_height], uint8_t palette[256 * 3]) {
  if (board.open && board.output) {
    take_indexed(board.surface, board.red, board.green, board.blue, indexes, palette);
  } else if (mode_port.mode_256 && bios.graphics_shown) {
    take_indexed(memory.frame, palette_ports.red, palette_ports.green, palette_ports.blue, indexes, palette);
  } else {
    std::memset(indexes, 0, monitor_width * monitor_height);
    std::memset(palette, 0, 256 * 3);
  }
  return true;
}
