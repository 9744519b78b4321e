/*
 * Holds fixed lists of offsets and wraps each as a pointer with its entry count. The header's
 * extern declarations must come first, since a const at namespace scope is otherwise local to its
 * file.
 */
#include "archive/tim_offsets.h"

static const uint32_t tim_pair_offsets[] = {0, 154144};
static const uint32_t memo_offsets[] = {0, 16512, 33024, 49536, 66048, 220192, 374336, 528480};
static const uint32_t plychg_offsets[] = {0, 154144, 190528, 226912, 263296, 299680, 353504};
static const uint32_t saveload_offsets[] = {0, 154144, 193088};
// Five full-screen slides 76864 bytes apart, then smaller ones 64544 apart.
static const uint32_t slide1_offsets[] = {
    0,       76864,   153728,  230592,  307456,  372000,  436544,  501088,  565632,
    630176,  694720,  759264,  823808,  888352,  952896,  1017440, 1081984, 1146528,
    1211072, 1275616, 1340160, 1404704, 1469248, 1533792, 1598336, 1662880, 1727424,
    1791968, 1856512, 1921056, 1985600, 2050144, 2114688, 2179232};
static const uint32_t suiri_offsets[] = {0, 154144, 154752, 285888, 417024, 548160};
static const uint32_t tel_offsets[] = {0, 154144, 186976};

// The count is deduced from the array, so adding an offset to a list updates its entry count too.
template <int N>
static constexpr tim_table table_of(const uint32_t (&offsets)[N]) {
  // A list longer than max_tim_entries stops the build; the 34 offsets of slide1 just fit.
  static_assert(N <= max_tim_entries);
  return {offsets, N};
}

const tim_table tim_pair_table = table_of(tim_pair_offsets);
const tim_table memo_table = table_of(memo_offsets);
const tim_table plychg_table = table_of(plychg_offsets);
const tim_table saveload_table = table_of(saveload_offsets);
const tim_table slide1_table = table_of(slide1_offsets);
const tim_table suiri_table = table_of(suiri_offsets);
const tim_table tel_table = table_of(tel_offsets);
