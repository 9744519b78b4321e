#pragma once
#include <cstdint>

#include "archive/tim_offsets.h"

// How an archive lays out its pictures, chosen by its base name alone.
enum class layout_kind : uint8_t {
  colour_records,  // records back to back: a colour table, then one picture in its colours
  hito_records,    // records back to back: 256 colours, then two 8-bit pictures in them
  single_tim,      // one TIM image at the start
  tim_table,       // TIM images at fixed offsets, entry i's first picture numbered i
};

struct archive_layout {
  layout_kind kind;
  int records;                // record layouts: how many records
  int colours;                // record layouts: colours of each table (16: 4-bit pictures, 256: 8-bit)
  int width, height;          // record layouts: the picture (HITO: the first of the two)
  const tim_table* entries;   // tim_table: where the entries lie
};

// HITO's second picture of a record.
constexpr int hito_second_width = 256;
constexpr int hito_second_height = 128;

// The eleven layouts.
extern const archive_layout layout_bg, layout_hito, layout_item, layout_single, layout_pair, layout_memo,
    layout_plychg, layout_saveload, layout_slide1, layout_suiri, layout_tel;

// A base name and the layout it selects, in the order they are tried.
struct layout_name {
  const char* name;  // lower case
  const archive_layout* layout;
};
extern const layout_name layout_names[];
extern const int layout_name_count;

// The layout that reads archives of base name `name` (ASCII letter case not
// counted), or null when the name is in no layout.
const archive_layout* find_layout(const char* name);

// Bytes one record of a record layout takes: its table and its pixels.
int64_t record_bytes(const archive_layout& layout);
