#pragma once
#include <cstdint>

// The tag of a temporary name (".NAME.TAG.part"): a 64-bit mix of a random
// key and a count, so that nobody can plant a file under a name in advance
// (an exclusive create would fail, a denial rather than a harm).
constexpr uint64_t name_tag_mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
