#pragma once
#include <cstdint>

// Memory of the graphics hardware, by linear address (segment * 16 + offset).
//   E000h:0000h-09FFh  2560 bytes; with the extended display, the word at
//                      E000h:0004h is the bank register of the 256-colour window
//   A800h:0000h-7FFFh  with the 256-colour mode on: a 32 KB window on the
//                      packed-pixel frame buffer, bank n showing frame buffer
//                      bytes n * 32768 to n * 32768 + 32767
// Frame buffer: 640 x 512 bytes, pixel (x, y) at y * 640 + x, one palette
// index each. The 16-colour planar page (four 32000-byte planes) is not
// mapped here: only the kit's wipe reaches it.

constexpr uint32_t e000_linear = 0xE0000;
constexpr uint32_t e000_bytes = 2560;
constexpr uint32_t bank_register_linear = 0xE0004;
constexpr uint32_t window_linear = 0xA8000;
constexpr uint32_t window_bytes = 0x8000;
constexpr int frame_width = 640;
constexpr int frame_lines = 512;
constexpr uint32_t frame_bytes = frame_width * frame_lines;
constexpr uint32_t plane_bytes = 32000;

struct memory_state {
  uint8_t e000[e000_bytes] = {};
  uint8_t frame[frame_bytes] = {};
  uint8_t planes[4][plane_bytes] = {};
};

extern memory_state memory;

void memory_reset();

// The bank the window shows now.
uint16_t memory_bank();

// The machine's bytes at `linear`, and in *room how many follow in the same
// range; null where no memory answers.
uint8_t* memory_at(uint32_t linear, uint32_t* room);
