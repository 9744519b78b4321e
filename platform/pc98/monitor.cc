#include "platform/pc98/monitor.h"

#include <cstring>

#include "platform/pc98/bios.h"
#include "platform/pc98/board.h"
#include "platform/pc98/gdc.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/mode_port.h"
#include "platform/pc98/palette_ports.h"

static_assert(board_width == monitor_width && board_height == monitor_height && frame_width == monitor_width);

static bool board_shown() { return board.open && board.output; }

monitor_scan monitor_scan_now() {
  if (board_shown()) return {board_height, true};
  return {bios_graphics_lines(), bios_31khz()};
}

static void put(uint8_t* rgb, uint8_t red, uint8_t green, uint8_t blue) {
  rgb[0] = red;
  rgb[1] = green;
  rgb[2] = blue;
}

// `count` colour indexes through one palette.
static void paint(const uint8_t* indexes, int count, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                  uint8_t* rgb) {
  for (int i = 0; i < count; ++i) {
    const uint8_t c = indexes[i];
    rgb[3 * i] = red[c];
    rgb[3 * i + 1] = green[c];
    rgb[3 * i + 2] = blue[c];
  }
}

static void paint_board(uint8_t* rgb) {
  paint(board_surface, board_width * board_height, board.red, board.green, board.blue, rgb);
}

// `lines` lines of packed pixels; where the display's area ends the picture
// goes on at the frame buffer's start.
static void paint_packed(int lines, uint8_t* rgb) {
  const uint32_t area = mode_port.display_512k ? frame_bytes : frame_bytes / 2;
  const palette_ports_state& p = palette_ports;
  const int shown = lines * frame_width;
  const int before_end = static_cast<int>(area < static_cast<uint32_t>(shown) ? area : shown);
  paint(memory.frame, before_end, p.red, p.green, p.blue, rgb);
  paint(memory.frame, shown - before_end, p.red, p.green, p.blue, rgb + 3 * before_end);
}

// The colour index of a planar page's pixel (x, y): a bit of each plane.
static int planar_index(int x, int y) {
  const uint32_t pitch = gdc.pitch ? gdc.pitch : 256;  // the controller takes 0 as 256
  const uint32_t at = (static_cast<uint32_t>(y) * pitch * 2 + x / 8) & (plane_bytes - 1);
  const int bit = 7 - x % 8;
  const int planes = mode_port.analog ? plane_count : plane_count - 1;
  int c = 0;
  for (int plane = 0; plane < planes; ++plane) c |= (memory.planes[plane][at] >> bit & 1) << plane;
  return c;
}

// The colour of planar index c: the 16-colour palette's 4-bit components,
// or the 8-colour mode's registers, full or none.
static void planar_colour(int c, uint8_t* rgb) {
  const palette_ports_state& p = palette_ports;
  if (mode_port.analog) {
    put(rgb, p.red16[c] * 17, p.green16[c] * 17, p.blue16[c] * 17);
  } else {
    const uint8_t d = palette_digital_entry(c);
    put(rgb, d & 2 ? 255 : 0, d & 4 ? 255 : 0, d & 1 ? 255 : 0);
  }
}

static void paint_planar_line(int y, uint8_t* rgb) {
  for (int x = 0; x < monitor_width; ++x) planar_colour(planar_index(x, y), rgb + 3 * x);
}

void monitor_frame(uint8_t rgb[monitor_frame_bytes]) {
  if (board_shown()) {
    paint_board(rgb);
    return;
  }
  const int lines = bios.graphics_shown ? bios_graphics_lines() : 0;
  // Black above and below the lines shown.
  const int top = (monitor_height - lines) / 2;
  const size_t line_bytes = monitor_width * 3;
  std::memset(rgb, 0, top * line_bytes);
  std::memset(rgb + (top + lines) * line_bytes, 0, (monitor_height - top - lines) * line_bytes);
  if (mode_port.mode_256) {
    paint_packed(lines, rgb + top * line_bytes);
    return;
  }
  for (int y = 0; y < lines; ++y) paint_planar_line(y, rgb + (top + y) * line_bytes);
}

uint64_t monitor_generation() { return pc98_generation(); }

// The 256 entries of a palette, red, green, blue each.
static void take_palette(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* palette) {
  for (int c = 0; c < 256; ++c) put(palette + 3 * c, red[c], green[c], blue[c]);
}

// A row to a place of any alignment: the C library's copy is fast there, a
// copy the compiler writes out for a known length is not (so never inlined,
// nor made again for the length).
#if defined(__clang__)
#define NOT_SPECIALISED __attribute__((noinline))
#else
#define NOT_SPECIALISED __attribute__((noipa))
#endif
NOT_SPECIALISED static void copy_row(uint8_t* to, const uint8_t* from, size_t length) {
  std::memcpy(to, from, length);
}

// `lines` lines of the frame buffer's packed pixels, `pitch` apart; where the
// display's area ends the picture goes on at the frame buffer's start.
static void copy_packed(int lines, uint8_t* indexes, size_t pitch) {
  const uint32_t area = mode_port.display_512k ? frame_bytes : frame_bytes / 2;
  uint32_t at = 0;
  for (int y = 0; y < lines; ++y) {
    uint8_t* row = indexes + y * pitch;
    const uint32_t left = area - at;
    if (left >= frame_width) {
      copy_row(row, memory.frame + at, frame_width);
      at += frame_width;
    } else {
      copy_row(row, memory.frame + at, left);
      copy_row(row + left, memory.frame, frame_width - left);
      at = frame_width - left;
    }
    if (at == area) at = 0;
  }
}

static void fill_lines(uint8_t* indexes, size_t pitch, int first, int count, uint8_t index) {
  for (int y = first; y < first + count; ++y) std::memset(indexes + y * pitch, index, monitor_width);
}

// Follows monitor_frame's choice of picture: the same picture, index by
// index. The lines above and below a 400-line picture take an index whose
// colour is black; a 256-colour palette may have none, and then there is no
// such image.
bool monitor_indexed(uint8_t* indexes, uint8_t palette[256 * 3], size_t pitch) {
  if (board_shown()) {
    for (int y = 0; y < monitor_height; ++y) copy_row(indexes + y * pitch, board_surface + y * board_width, monitor_width);
    take_palette(board.red, board.green, board.blue, palette);
    return true;
  }
  const int lines = bios.graphics_shown ? bios_graphics_lines() : 0;
  const int top = (monitor_height - lines) / 2;
  int black = 0;
  if (lines > 0 && mode_port.mode_256) {
    const palette_ports_state& p = palette_ports;
    take_palette(p.red, p.green, p.blue, palette);
    if (lines < monitor_height) {
      while (black < 256 && (p.red[black] | p.green[black] | p.blue[black]) != 0) ++black;
      if (black == 256) return false;
    }
    copy_packed(lines, indexes + top * pitch, pitch);
  } else if (lines > 0) {
    // The page's 16 (or 8) colours first, black behind them.
    std::memset(palette, 0, 256 * 3);
    const int colours = mode_port.analog ? 16 : 8;
    for (int c = 0; c < colours; ++c) planar_colour(c, palette + 3 * c);
    black = colours;
    for (int y = 0; y < lines; ++y) {
      uint8_t* row = indexes + (top + y) * pitch;
      for (int x = 0; x < monitor_width; ++x) row[x] = static_cast<uint8_t>(planar_index(x, y));
    }
  } else {
    std::memset(palette, 0, 256 * 3);
  }
  fill_lines(indexes, pitch, 0, top, static_cast<uint8_t>(black));
  fill_lines(indexes, pitch, top + lines, monitor_height - top - lines, static_cast<uint8_t>(black));
  return true;
}
