#pragma once
#include <cstdint>

// What the display BIOS and the resident 30-line text driver hold, as the
// kit's display calls change it.
//   text_shown / graphics_shown  the text and graphics layers (int 18h 0Ch/0Dh, 40h)
//   mode_word                    the extended display mode word (31h reads, 30h sets):
//                                BH in the high byte, AL in the low byte
//   line30_held                  the 30-line driver suspended; holds and resumes counted

struct bios_state {
  bool text_shown = true;  // the machine starts on its text screen
  bool graphics_shown = false;
  uint16_t mode_word = 0;
  bool line30_held = false;
  uint32_t line30_holds = 0;
  uint32_t line30_resumes = 0;
};

extern bios_state bios;

void bios_reset();
