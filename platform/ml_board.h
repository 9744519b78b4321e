#pragma once
#include <cstdint>

// The kit's operations on the accelerator board.

// The board's 640 x 480 mode of a byte per pixel and 256 colours, and the
// pixel format of one byte per pixel.
constexpr int board_mode_640x480 = 2;
constexpr int board_pixel_format_byte = 1;

// Opens the board in `mode`; 0 when it is fitted and mode 2 (640 x 480, a
// byte per pixel, 256 colours) could be set, -1 when there is no board.
int ml_board_open(int mode);

// Board off, the monitor back on the machine's picture; with `keep_palette`
// 1 the board's palette is not put back.
void ml_board_close(int keep_palette);

// With 1 the monitor shows the board's picture.
void ml_board_output(int on);

// Colour entry `index` set to the red, green and blue bytes at `rgb`.
void ml_board_set_entry(const uint8_t rgb[3], int index);

// The rectangle (x1, y1) to (x2, y2), corners included, filled with `colour`;
// cut to the surface.
void ml_board_fill_rect(int x1, int y1, int x2, int y2, int colour);

// One-byte pixels (`format` 1) put row by row into the rectangle (x1, y1) to
// (x2, y2), corners included; the rows stand x2 - x1 + 1 bytes apart at
// `pixels`. Parts outside the surface are cut off.
void ml_board_put_rect(int x1, int y1, int x2, int y2, int format, const uint8_t* pixels);
