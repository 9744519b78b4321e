#pragma once
#include <cstdint>

// Rows into the built-in mode's packed-pixel frame buffer (640 bytes a line),
// through the 32 KB window and its bank register. Columns 0-639 and lines
// 0-463 are drawn: a row on a line outside them is dropped, one that starts
// left of column 0 loses its first -x pixels and the rest starts at column 0,
// one that runs past column 639 is cut there.

void vram_put_row(int x, int y, int width, const uint8_t* pixels);

// `count` rows `width` bytes apart, on lines y, y + 1, ...
void vram_put_rows(int x, int y, int width, int count, const uint8_t* pixels);
