/*
 * Turns an archive's base name into a fixed description of how its pictures lie, and works out a
 * record's size from such a description. Record layouts carry counts and dimensions; TIM layouts
 * leave these zero, and the table ones point to their offsets instead. Lookups hand out pointers
 * to constants that last for the whole run, so callers free nothing.
 */
#include "archive/layout_table.h"

#include "platform/host/ascii.h"

const archive_layout layout_bg = {layout_kind::colour_records, 184, 256, 640, 144, nullptr};
const archive_layout layout_hito = {layout_kind::hito_records, 390, 256, 320, 144, nullptr};
const archive_layout layout_item = {layout_kind::colour_records, 28, 16, 112, 56, nullptr};
const archive_layout layout_single = {layout_kind::single_tim, 0, 0, 0, 0, nullptr};
const archive_layout layout_pair = {layout_kind::tim_table, 0, 0, 0, 0, &tim_pair_table};
const archive_layout layout_memo = {layout_kind::tim_table, 0, 0, 0, 0, &memo_table};
const archive_layout layout_plychg = {layout_kind::tim_table, 0, 0, 0, 0, &plychg_table};
const archive_layout layout_saveload = {layout_kind::tim_table, 0, 0, 0, 0, &saveload_table};
const archive_layout layout_slide1 = {layout_kind::tim_table, 0, 0, 0, 0, &slide1_table};
const archive_layout layout_suiri = {layout_kind::tim_table, 0, 0, 0, 0, &suiri_table};
const archive_layout layout_tel = {layout_kind::tim_table, 0, 0, 0, 0, &tel_table};

// The first equal name wins.
const layout_name layout_names[] = {
    {"bg", &layout_bg},         {"hito", &layout_hito},         {"item", &layout_item},
    {"config", &layout_single}, {"juke", &layout_single},       {"slot", &layout_single},
    {"title", &layout_single},  {"bj", &layout_pair},           {"joker", &layout_pair},
    {"memo", &layout_memo},     {"plychg", &layout_plychg},     {"saveload", &layout_saveload},
    {"slide1", &layout_slide1}, {"suiri", &layout_suiri},       {"tel", &layout_tel},
};
// The header declares the array without a size, so other files need this count.
const int layout_name_count = sizeof layout_names / sizeof layout_names[0];

static bool same_ignoring_ascii_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  }
  // Equal only when both strings end together, so "bg" does not match "bgs".
  return *a == *b;
}

const archive_layout* find_layout(const char* name) {
  for (const layout_name& row : layout_names) {
    if (same_ignoring_ascii_case(row.name, name)) return row.layout;
  }
  return nullptr;
}

int64_t record_bytes(const archive_layout& layout) {
  const int64_t table = layout.colours * 2;
  const int bits = layout.colours == 16 ? 4 : 8;
  // For ITEM, 112 * 4 / 8 gives 56 bytes a row; 56 rows take 3136, and 32 bytes of colours make
  // 3168.
  int64_t pixels = static_cast<int64_t>(layout.width) * bits / 8 * layout.height;
  // HITO's second picture adds 32768 bytes, so its record takes 512 + 46080 + 32768 = 79360.
  if (layout.kind == layout_kind::hito_records) pixels += hito_second_width * hito_second_height;
  return table + pixels;
}
