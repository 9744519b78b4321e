#pragma once
#include <cstdint>

// What the emulated monitor shows: the board's surface in the board's palette
// once the board's output is switched on; else, with the 256-colour mode on,
// the first 480 lines of the packed-pixel frame buffer in the palette
// registers' colours; else the machine's own screen (black).

constexpr int monitor_width = 640;
constexpr int monitor_height = 480;
constexpr int monitor_frame_bytes = monitor_width * monitor_height * 3;

// The picture now: red, green, blue bytes, rows from the top.
void monitor_frame(uint8_t rgb[monitor_frame_bytes]);

// Changes whenever what the monitor shows may have changed.
uint64_t monitor_generation();

// The picture now as 640 x 480 colour indexes (rows from the top) and the
// 256 red, green, blue entries they go through: the same picture as
// monitor_frame, for a presenter that keeps frames in a quarter of the room.
// False where the monitor's picture is not one such image (then only
// monitor_frame gives it).
bool monitor_indexed(uint8_t indexes[monitor_width * monitor_height], uint8_t palette[256 * 3]);
