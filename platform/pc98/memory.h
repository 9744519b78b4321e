#pragma once
#include <cstdint>

// Memory of the graphics hardware, by linear address (segment * 16 + offset),
// in 32 KB windows whose meaning the mode port (mode_port.h) chooses:
//
//   window   8-colour   16-colour   256-colour (packed pixels)
//   A8000h   plane B    plane B     frame buffer bank (E0004h & 15)
//   B0000h   plane R    plane R     frame buffer bank (E0006h & 15)
//   B8000h   plane G    plane G     -
//   E0000h   -          plane E     registers: E0004h the bank of the A8000h
//                                   window, E0006h that of the B0000h window
//                                   (bytes kept whole, their low 4 bits used);
//                                   every other byte reads 0, writes to it
//                                   are dropped
//
// "-": nothing answers there. Frame buffer: 512 KB (16 banks of 32 KB),
// pixel (x, y) of a 640-pixel line at y * 640 + x, one palette index each.
// Planes: 32 KB each, 80 bytes a line of the planar page, the leftmost pixel
// in bit 7; colour = B + 2 R + 4 G + 8 E.

constexpr uint32_t window_bytes = 0x8000;
constexpr uint32_t window_a8000 = 0xA8000;
constexpr uint32_t window_b0000 = 0xB0000;
constexpr uint32_t window_b8000 = 0xB8000;
constexpr uint32_t window_e0000 = 0xE0000;
constexpr uint32_t bank_a8000_linear = 0xE0004;
constexpr uint32_t bank_b0000_linear = 0xE0006;
constexpr int frame_width = 640;
constexpr uint32_t frame_bytes = 512 * 1024;
constexpr int plane_count = 4;  // B, R, G, E
constexpr uint32_t plane_bytes = window_bytes;
constexpr uint32_t planar_page_bytes = 32000;  // 640 x 400 pixels a plane

struct memory_state {
  uint8_t bank_a8000 = 0;
  uint8_t bank_b0000 = 0;
  uint8_t frame[frame_bytes] = {};
  uint8_t planes[plane_count][plane_bytes] = {};
};

extern memory_state memory;

// The registers only; memory_clear empties the frame buffer and planes too.
void memory_reset();
void memory_clear();

// The handler of each 32 KB window above (io_map.h).
bool memory_move(uint32_t linear, uint8_t* bytes, uint32_t count, bool into_machine);
