#pragma once
#include <cstdint>

// The kit's PC-98 display BIOS calls and the 30-line text driver's hold and
// resume.

// Text screen hidden / shown.
void ml_text_layer_off();
void ml_text_layer_on();

// Graphics screen shown.
void ml_graphics_layer_on();

// The extended display mode word (BH * 256 + AL). Mask 0: returns it and
// changes nothing; else sets it to (word & ~mask) | (value & mask) and
// returns the new word. 0 and no effect without the extended display.
uint16_t ml_display_mode_bits(uint16_t mask, uint16_t value);

// The four 32000-byte planes of the 16-colour graphics page set to 0.
void ml_graphics_wipe();

// A resident 30-line text driver suspended / resumed; nothing without one.
void ml_30line_hold();
void ml_30line_resume();
