#include "put/ps_colour.h"

#include <array>

namespace {

constexpr unsigned distance(unsigned a, unsigned b) { return a > b ? a - b : b - a; }

// Every 8-bit value's channel, worked out once: nearest widening first, then
// the nearer exact value v * 255 / 31 (compared as v * 255 against c * 31).
constexpr std::array<uint8_t, 256> narrowing = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    unsigned best = 0;
    for (unsigned v = 1; v < 32; ++v) {
      const unsigned near = distance(widen_5bit(v), c);
      const unsigned best_near = distance(widen_5bit(best), c);
      if (near < best_near || (near == best_near && distance(v * 255, c * 31) < distance(best * 255, c * 31)))
        best = v;
    }
    table[c] = static_cast<uint8_t>(best);
  }
  return table;
}();

}  // namespace

uint8_t narrow_to_5bit(uint8_t c) { return narrowing[c]; }

rgb widen_ps_colour(uint16_t colour) {
  return rgb{widen_5bit(colour & 31u), widen_5bit((colour >> 5) & 31u), widen_5bit((colour >> 10) & 31u)};
}

uint16_t ps_colour_for(rgb wanted, uint16_t old) {
  const unsigned colour = narrow_to_5bit(wanted.r) | narrow_to_5bit(wanted.g) << 5 | narrow_to_5bit(wanted.b) << 10;
  const unsigned bit15 = colour == 0 ? ps_colour_bit15 : old & ps_colour_bit15;
  return static_cast<uint16_t>(colour | bit15);
}
