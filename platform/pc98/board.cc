#include "platform/pc98/board.h"

board_state board;

void board_reset() { board = board_state{}; }
