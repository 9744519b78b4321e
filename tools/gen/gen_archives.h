#pragma once
#include <cstdint>
#include <vector>

#include "tools/gen/gen_tim.h"

// How an archive is laid out, as the converter reads it by its base name.
enum gen_layout {
  gen_raw,         // colour table + pixels records, back to back from offset 0
  gen_single_tim,  // one TIM at offset 0, named after the archive
  gen_tim_pair,    // TIMs at 0 and 154144, pictures 0 and 1
  gen_tim_table    // TIMs at a fixed table of offsets, picture i for entry i
};

const char* gen_layout_name(gen_layout layout);

// One picture of a raw record: its pixels follow the colour table and the
// parts before it.
struct gen_raw_part {
  int width = 0;
  int height = 0;
  int bits = 0;
};

struct gen_archive_def {
  const char* name = nullptr;  // file name as written, e.g. "BG.DAT"
  gen_layout layout = gen_raw;
  // Raw layouts.
  int records = 0;
  int colours = 0;
  std::vector<gen_raw_part> parts;
  // TIM layouts: where each TIM starts and what is written there.
  std::vector<uint32_t> offsets;
  std::vector<gen_tim_plan> plans;
};

// The fifteen archives, in the order the generator writes them.
const std::vector<gen_archive_def>& gen_archive_defs();

// The archive whose file name or base name equals `name` (ASCII case ignored),
// or null.
const gen_archive_def* gen_find_archive(const char* name);
