/*
 * Defines the board's state and, apart from it, its surface, so assigning a fresh state leaves the
 * pixels standing.
 */
#include "platform/pc98/board.h"

#include <cstring>

board_state board;
uint8_t board_surface[board_width * board_height];

void board_reset() { board = board_state{}; }

void board_clear() {
  board_reset();
  std::memset(board_surface, 0, sizeof board_surface);
}
