/*
 * Computes the layout of synthetic TIM records and writes them. gen_tim_shape_of turns a plan into
 * offsets and sizes, and gen_write_tim works from those same numbers, so a caller that sizes its
 * buffer with the shape gets a record that fits. Writing starts with random bytes over the whole
 * record; the header, colour tables and pixels then go on top, and whatever is not overwritten
 * stays random.
 */
#include "tools/gen/gen_tim.h"

#include "stream/le_bytes.h"
#include "tools/gen/gen_picture.h"

bool gen_kind_has_pictures(gen_kind kind) { return kind == gen_tim4 || kind == gen_tim8; }

const char* gen_kind_name(gen_kind kind) {
  switch (kind) {
    case gen_tim4: return "tim4";
    case gen_tim8: return "tim8";
    case gen_tim16: return "tim16";
    case gen_tim24: return "tim24";
    case gen_junk: return "junk";
    case gen_bad_id: return "bad_id";
  }
  return "?";
}

static uint16_t flags_of(gen_kind kind) {
  switch (kind) {
    case gen_tim4: return 8;
    case gen_tim16: return 2;
    case gen_tim24: return 3;
    default: return 9;
  }
}

// Example: a 4-bit plan of 16 units, 32 rows and 2 tables has a colour block of 12 + 2 * 16 * 2 =
// 76 bytes, pixels at 8 + 76 + 12 = 96 and a size of 96 + 16 * 2 * 32 = 1120.
gen_tim_shape gen_tim_shape_of(const gen_tim_plan& plan) {
  gen_tim_shape shape{};
  size_t pixel_bytes = static_cast<size_t>(plan.units) * 2 * static_cast<size_t>(plan.rows);
  if (plan.kind == gen_tim16 || plan.kind == gen_tim24) {
    shape.pixels = 8 + 12;
  } else if (plan.kind == gen_junk) {
    shape.pixels = 0;
  } else {
    shape.colours = plan.kind == gen_tim4 ? 16 : 256;
    shape.tables_held = plan.tables > 0 ? plan.tables : 1;
    shape.clut_block = static_cast<uint32_t>(12 + shape.tables_held * shape.colours * 2);
    shape.pixels = 8 + shape.clut_block + 12;
  }
  shape.size = shape.pixels + pixel_bytes;
  return shape;
}

void gen_write_tim(uint8_t* at, const gen_tim_plan& plan, gen_rng& rng, const char* label, int hue) {
  gen_tim_shape shape = gen_tim_shape_of(plan);
  gen_fill_random(at, shape.size, rng);
  if (plan.kind == gen_junk) {
    // Chance can produce the identifier 10 00; changing one byte rules that out.
    if (at[0] == 0x10 && at[1] == 0) at[0] = 0x11;
    return;
  }
  write_le16(at, 0x0010);
  // The mask leaves an even number up to 0x7FFE, so adding 1 gives 1 to 0x7FFF and never zero.
  write_le16(at + 2, plan.kind == gen_bad_id ? static_cast<uint16_t>(1 + (gen_next(rng) & 0x7FFE)) : 0);
  write_le16(at + 4, flags_of(plan.kind));
  write_le16(at + 6, 0);
  size_t block = 8;
  if (shape.colours != 0) {
    // Colour block head: length, frame-buffer position (left random), colours, tables.
    write_le32(at + 8, shape.clut_block);
    write_le16(at + 16, static_cast<uint16_t>(shape.colours));
    write_le16(at + 18, static_cast<uint16_t>(plan.tables));
    block = 8 + shape.clut_block;
  }
  uint32_t pixel_bytes = static_cast<uint32_t>(shape.size - shape.pixels);
  write_le32(at + block, 12 + pixel_bytes);
  write_le16(at + block + 8, static_cast<uint16_t>(plan.units));
  write_le16(at + block + 10, static_cast<uint16_t>(plan.rows));
  if (!gen_kind_has_pictures(plan.kind)) return;
  for (int t = 0; t < shape.tables_held; ++t) gen_write_clut(at + 20 + t * shape.colours * 2, shape.colours, hue + 97 * t, rng);
  const int bits = plan.kind == gen_tim4 ? 4 : 8;
  // A unit is 16 bits: four pixels at 4 bits, two at 8.
  gen_draw_picture(at + shape.pixels, plan.units * 16 / bits, plan.rows, bits, static_cast<size_t>(plan.units) * 2, label);
}
