#include "output/screen/draw.h"

#include <cstring>

#include "output/screen/hardware.h"
#include "output/screen/vram.h"
#include "platform/pc98/hw.h"
#include "platform/ml_board.h"

using namespace screen_hw;

constexpr int fill_row_bytes = 640;

static void board_put_rows(int x, int y, int width, int count, const uint8_t* pixels) {
  ml_board_put_rect(x, y, x + width - 1, y + count - 1, board_pixel_format_byte, pixels);
}

void draw_rows(int16_t display_mode, int x, int y, int width, int count, const uint8_t* pixels) {
  if (display_mode == display_builtin) {
    vram_put_rows(x, y, width, count, pixels);
  } else if (display_mode == display_board) {
    board_put_rows(x, y, width, count, pixels);
  }
}

// The palette holds blue, green, red, 0 per entry.
static void load_palette_builtin(const uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = palette + i * 4;
    hw_port_write(palette_index_port, static_cast<uint8_t>(i));
    hw_port_write(palette_green_port, entry[1]);
    hw_port_write(palette_red_port, entry[2]);
    hw_port_write(palette_blue_port, entry[0]);
  }
}

static void load_palette_board(const uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = palette + i * 4;
    const uint8_t rgb[3] = {entry[2], entry[1], entry[0]};
    ml_board_set_entry(rgb, i);
  }
}

// Both send every entry, whatever the size of the table read last.
void load_palette(int16_t display_mode, const uint8_t* palette) {
  if (display_mode == display_builtin) {
    load_palette_builtin(palette);
  } else if (display_mode == display_board) {
    load_palette_board(palette);
  }
}

// A box wider than a screen row is filled one row wide: it starts at column
// 0 or further right, so the rest would be cut anyway.
static void fill_box_builtin(int x, int y, int width, int height, int colour) {
  uint8_t row[fill_row_bytes];
  const int filled = width < fill_row_bytes ? width : fill_row_bytes;
  if (filled > 0) std::memset(row, colour, static_cast<size_t>(filled));
  for (int j = 0; j < height; ++j) vram_put_rows(x, y + j, filled, 1, row);
}

void fill_box(int16_t display_mode, int x, int y, int width, int height, int colour) {
  if (display_mode == display_builtin) {
    fill_box_builtin(x, y, width, height, colour);
  } else if (display_mode == display_board) {
    ml_board_fill_rect(x, y, x + width - 1, y + height - 1, colour);
  }
}

void clear_previous(int16_t display_mode, screen_state* screen, int w, int h) {
  int16_t& prev_width = screen->prev_width;
  int16_t& prev_height = screen->prev_height;
  if (display_mode == display_builtin || display_mode == display_board) {
    int left = picture_centre_x - prev_width / 2;
    int top = picture_centre_y - prev_height / 2;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (display_mode == display_board) {
      // The board clears the whole previous area when either side shrinks.
      if (w < prev_width || h < prev_height)
        ml_board_fill_rect(left, top, left + prev_width - 1, top + prev_height - 1, 0);
    } else if (w < prev_width) {
      fill_box(display_mode, left, top, prev_width, prev_height, 0);
    } else if (h < prev_height) {
      // At least as wide: only the bands above and below the new picture.
      const int band = (prev_height - h + 1) / 2;
      fill_box(display_mode, left, top, prev_width, band, 0);
      fill_box(display_mode, left, picture_centre_y + h / 2, prev_width, band, 0);
    }
  }
  prev_width = static_cast<int16_t>(w);
  prev_height = static_cast<int16_t>(h);
}
