/*
 * Carries out the kit's board calls on the shared `board` state and on board_surface, which holds
 * a byte per pixel. Every operation but the open goes through board_call first, so it takes effect
 * only between a successful ml_board_open and ml_board_close.
 */
#include "platform/ml_board.h"

#include <algorithm>
#include <cstring>

#include "platform/pc98/board.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/trace.h"

// A call on the open board; false (counted, and traced as unhandled) when it
// is not open.
static bool board_call(ml_call call, std::initializer_list<int32_t> args) {
  trace_call(call, board.open, args);
  if (!board.open) {
    ++board.refused;
    return false;
  }
  pc98_touch();
  return true;
}

// Without a board the kit answers -1.
int ml_board_open(int mode) {
  const int result = board.fitted && mode == board_mode_640x480 ? 0 : -1;
  trace_call_result(call_board_open, true, result, {mode});
  if (result == 0) {
    board.open = true;
    pc98_touch();
  }
  return result;
}

void ml_board_close(int keep_palette) {
  if (!board_call(call_board_close, {keep_palette})) return;
  board.open = false;
  board.output = false;
}

void ml_board_output(int on) {
  if (board_call(call_board_output, {on})) board.output = on != 0;
}

void ml_board_set_entry(const uint8_t rgb[3], int index) {
  // The index is checked after board_call, so one out of range is still traced as handled but
  // changes no entry.
  if (!board_call(call_board_set_entry, {index}) || index < 0 || index > 255) return;
  board.red[index] = rgb[0];
  board.green[index] = rgb[1];
  board.blue[index] = rgb[2];
}

void ml_board_fill_rect(int x1, int y1, int x2, int y2, int colour) {
  if (!board_call(call_board_fill_rect, {x1, y1, x2, y2, colour})) return;
  const int left = std::max(x1, 0), right = std::min(x2, board_width - 1);
  const int top = std::max(y1, 0), bottom = std::min(y2, board_height - 1);
  // Without the left <= right test, a rectangle wholly beside the surface would give memset a
  // negative length, which turns into a huge size.
  for (int y = top; y <= bottom && left <= right; ++y)
    std::memset(board_surface + y * board_width + left, static_cast<uint8_t>(colour), right - left + 1);
}

void ml_board_put_rect(int x1, int y1, int x2, int y2, int format, const uint8_t* pixels) {
  if (!board_call(call_board_put_rect, {x1, y1, x2, y2, format}) || format != board_pixel_format_byte) return;
  // Taken from the uncut corners, since the source rows keep their full width when the rectangle
  // is cut.
  const int pitch = x2 - x1 + 1;
  const int left = std::max(x1, 0), right = std::min(x2, board_width - 1);
  const int top = std::max(y1, 0), bottom = std::min(y2, board_height - 1);
  for (int y = top; y <= bottom && left <= right; ++y) {
    // Skips the source rows and pixels cut off: from (-3, -2) with x2 = 4 the pitch is 8, and the
    // first copy starts at byte 2 * 8 + 3 = 19.
    const uint8_t* row = pixels + static_cast<long>(y - y1) * pitch + (left - x1);
    std::memcpy(board_surface + y * board_width + left, row, right - left + 1);
  }
}
