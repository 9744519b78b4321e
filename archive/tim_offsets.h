#pragma once
#include <cstdint>

// Where the TIM images of the table layouts begin, as byte offsets from the
// archive's start, entry 0 first. Entry i's first picture has index i.
constexpr int max_tim_entries = 34;  // "slide1", the longest table

struct tim_table {
  const uint32_t* offsets;
  int entries;
};

extern const tim_table tim_pair_table;  // "bj", "joker"
extern const tim_table memo_table;
extern const tim_table plychg_table;
extern const tim_table saveload_table;
extern const tim_table slide1_table;
extern const tim_table suiri_table;
extern const tim_table tel_table;
