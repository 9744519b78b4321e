#pragma once
#include <cstddef>
#include <cstdint>

// What the emulated monitor shows, worked out from the state a PC-9821
// works it out from:
//   - the board's surface in the board's palette once its output is on;
//   - else black while the graphics layer is hidden;
//   - else, with the 256-colour mode on, packed pixels in the 256-entry
//     palette: line y, column x shows frame buffer byte (y * 640 + x) modulo
//     512 KB (0x69) or 256 KB (0x68: a 480-line screen shows the buffer's
//     start again from line 409, column 384 on);
//   - else the planar page: plane byte (y * pitch * 2 + x / 8) modulo 32 KB,
//     the pitch from the display controller; in the 16-colour mode four planes
//     through the 16-entry palette (4-bit components, c * 17), in the 8-colour
//     mode planes B, R, G through the 8-colour registers.
// The machine shows 480 or 400 lines as the BIOS mode word says (the board
// always 480); the text layer is a flag and not drawn.
//
// The frame is always 640 x 480 RGB, what the presenters show: a 400-line
// picture stands in its middle, 40 black lines above and below.

constexpr int monitor_width = 640;
constexpr int monitor_height = 480;
constexpr int monitor_frame_bytes = monitor_width * monitor_height * 3;

// The picture now: red, green, blue bytes, rows from the top.
void monitor_frame(uint8_t rgb[monitor_frame_bytes]);

// The lines the monitor shows now (400 or 480) and its scan rate.
struct monitor_scan {
  int lines;
  bool khz31;  // else 24 kHz
};
monitor_scan monitor_scan_now();

// Changes whenever what the monitor shows may have changed.
uint64_t monitor_generation();

// The picture now as 640 x 480 colour indexes (rows from the top, each
// `pitch` bytes after the one before) and the 256 red, green, blue entries
// they go through: the same picture as monitor_frame, for a presenter that
// keeps frames in a third of the room. False where the monitor's picture is
// not one such image (then only monitor_frame gives it).
bool monitor_indexed(uint8_t* indexes, uint8_t palette[256 * 3], size_t pitch = monitor_width);
