#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/gen/gen_bytes.h"

// What the generator puts at one TIM place of an archive.
enum gen_kind {
  gen_tim4,   // 4-bit TIM with colour tables (flags 8)
  gen_tim8,   // 8-bit TIM with colour tables (flags 9)
  gen_tim16,  // 16-bit TIM (flags 2): no picture expected
  gen_tim24,  // 24-bit TIM (flags 3): no picture expected
  gen_junk,   // random bytes that do not start with a TIM identifier
  gen_bad_id  // an 8-bit TIM whose identifier's high half is not zero
};

// One record: `units` is the TIM's row length in 16-bit units, `rows` its
// height. `tables` is the colour-table count written into the header; a
// count of 0 still gets one table in the colour block.
struct gen_tim_plan {
  gen_kind kind = gen_tim4;
  int units = 0;
  int rows = 0;
  int tables = 0;
};

// Where the pieces of a TIM written by gen_write_tim lie, from its first byte.
struct gen_tim_shape {
  int colours = 0;          // 16 or 256 for kinds with colour tables, else 0
  int tables_held = 0;      // tables in the colour block
  uint32_t clut_block = 0;  // L: the colour block's length, header included
  size_t pixels = 0;        // first pixel byte
  size_t size = 0;          // whole record
};

gen_tim_shape gen_tim_shape_of(const gen_tim_plan& plan);

// True for the kinds the converter turns into pictures.
bool gen_kind_has_pictures(gen_kind kind);

const char* gen_kind_name(gen_kind kind);

// Writes the record at `at` (gen_tim_shape_of(plan).size bytes). A kind with
// colour tables gets a recognisable picture labelled `label` (gen_picture.h),
// table t turned by `hue` + 97 t; the other kinds, and the fields nothing
// reads, random bytes.
void gen_write_tim(uint8_t* at, const gen_tim_plan& plan, gen_rng& rng, const char* label, int hue);
