#pragma once
#include <cstddef>
#include <cstdint>

// The generator's random source: splitmix64, one 64-bit state, so that a seed
// gives the same archives on every host.
struct gen_rng {
  uint64_t state = 0;
};

inline uint64_t gen_next(gen_rng& rng) {
  uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Fills `size` bytes with random values, eight at a time.
void gen_fill_random(uint8_t* at, size_t size, gen_rng& rng);
