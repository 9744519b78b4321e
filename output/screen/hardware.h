#pragma once
#include <cstdint>

// The PC-98 hardware that the screen code reaches directly (a table of its
// own: the emulated devices keep theirs in namespace pc98).

namespace screen_hw {

// Display mode port: one command byte per write, bit 0 the new value.
constexpr uint16_t display_mode_port = 0x6A;
// Status port: writing 0x0A selects the 256-colour mode's status, bit 0 of the
// next read (1 = on).
constexpr uint16_t mode_status_port = 0x9A0;
constexpr uint8_t mode_status_select = 0x0A;
// Palette of the 256-colour mode: the index, then green, red and blue.
constexpr uint16_t palette_index_port = 0xA8;
constexpr uint16_t palette_green_port = 0xAA;
constexpr uint16_t palette_red_port = 0xAC;
constexpr uint16_t palette_blue_port = 0xAE;
// Graphics display controller: command and parameter ports, and the pitch
// command with the pitch of the 16-colour planar screen (40 words a line).
constexpr uint16_t gdc_command_port = 0xA2;
constexpr uint16_t gdc_parameter_port = 0xA0;
constexpr uint8_t gdc_pitch = 0x47;
constexpr uint8_t planar_pitch_words = 0x28;
// The 2560 bytes at E000h:0000h kept across board mode, and the bank register
// of the 256-colour window among them.
constexpr uint16_t e000_segment = 0xE000;
constexpr uint16_t window_save_bytes = 2560;
constexpr uint16_t bank_register_offset = 0x0004;
// The 32 KB window on the packed-pixel frame buffer.
constexpr uint16_t vram_window_segment = 0xA800;
constexpr uint32_t vram_bank_bytes = 0x8000;

}  // namespace screen_hw
