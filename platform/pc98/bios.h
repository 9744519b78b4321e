#pragma once
#include <cstdint>

// What the display BIOS (int 18h) and the resident 30-line text driver hold.
//   present        a PC-98 BIOS answers at all
//   extended       the PC-9821 extended display (BIOS byte 0000:045Ch bit 6):
//                  functions 30h and 31h exist
//   text_shown     the text layer (0Ch shows it, 0Dh hides it); a flag only,
//                  the monitor draws no text
//   graphics_shown the graphics layer (40h); without it the monitor shows no
//                  graphics, packed pixels included
//   mode_word      the extended display mode word as 31h reports it, BH in the
//                  high byte, AL in the low one:
//                    AL 0x08 24 kHz, 0x0C 31 kHz
//                    BH bits 5-4: 0x20 640 x 400, 0x30 640 x 480;
//                       bits 1-0: text rows, 0 20, 1 25, 2 30 (30 only with 480 lines)
//   line30_held    the 30-line driver suspended; holds and resumes counted
//
// Function 30h (bios_set_mode_word) takes AL 0x08-0x0F and the layouts
// above, 480 lines only at 31 kHz, and refuses every other word, changing
// nothing (the 200-line layouts are not emulated). An accepted word hides the
// text layer and sets the planar page's pitch back to 40 words; 480 lines
// also switch the 256-colour mode on, the display to its 512 KB area (as
// 0x6A 0x21 and 0x69 do) and the display controller to 5 MHz; 400 lines set
// the display to 256 KB pages (0x68) and leave the 256-colour mode as it is.
// The graphics layer stays as it was.

struct bios_state {
  bool present = false;
  bool extended = false;
  bool text_shown = true;  // the machine starts on its text screen
  bool graphics_shown = false;
  uint16_t mode_word = 0x2108;  // 640 x 400, 24 kHz, 25 text rows
  bool line30_held = false;
  uint32_t line30_holds = 0;
  uint32_t line30_resumes = 0;
};

extern bios_state bios;

void bios_reset();

// Function 30h with `word`; false when it is refused.
bool bios_set_mode_word(uint16_t word);

// What the mode word says: the graphics lines (400 or 480) and the scan rate.
int bios_graphics_lines();
bool bios_31khz();
