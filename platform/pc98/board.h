#pragma once
#include <cstdint>

// The accelerator board, as the kit drives it.
//   fitted   the board is in the machine
//   open     in its 640 x 480 mode of one byte per pixel (open with mode 2)
//   output   the monitor shows the board's picture instead of the machine's
//   surface  640 x 480 colour indexes, row after row
//   palette  256 entries of red, green, blue, 8 bits each
// Calls while the board is closed (or not fitted) are refused and counted.

constexpr int board_width = 640;
constexpr int board_height = 480;

struct board_state {
  bool fitted = false;
  bool open = false;
  bool output = false;
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
  uint32_t refused = 0;
};

extern board_state board;
extern uint8_t board_surface[board_width * board_height];

// The registers only; board_clear empties the surface too.
void board_reset();
void board_clear();
