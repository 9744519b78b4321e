#pragma once
#include <cstdint>

#include "put/picture_file.h"

// PlayStation colours: 5 bits each of red (bits 0-4), green (5-9) and blue
// (10-14), and bit 15, which makes black visible instead of transparent.

constexpr uint16_t ps_colour_bit15 = 0x8000;

// A 5-bit channel widened to 8 bits as the converter writes it: v * 255 / 31,
// truncated.
constexpr uint8_t widen_5bit(unsigned v) { return static_cast<uint8_t>(v * 255 / 31); }

// The 5-bit channel that widens to `c`: exact for every value widen_5bit
// gives; any other value takes the channel whose widening is nearest (of two
// as near, the one nearer before truncation).
uint8_t narrow_to_5bit(uint8_t c);

// The colour a PlayStation colour shows as in a converted picture (bit 15 not
// read).
rgb widen_ps_colour(uint16_t colour);

// The PlayStation colour that `wanted` narrows to, with bit 15 kept from
// `old`; a black one has bit 15 set, so that it stays visible black.
uint16_t ps_colour_for(rgb wanted, uint16_t old);
