/*
 * Writes random values low byte first, whatever the host's byte order.
 */
#include "tools/gen/gen_bytes.h"

void gen_fill_random(uint8_t* at, size_t size, gen_rng& rng) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t v = gen_next(rng);
    for (int b = 0; b < 8; ++b) at[i + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  // Drawn even with no bytes left: size 16 takes three values.
  uint64_t v = gen_next(rng);
  for (; i < size; ++i, v >>= 8) at[i] = static_cast<uint8_t>(v);
}
