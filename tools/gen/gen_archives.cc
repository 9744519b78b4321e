/*
 * Describes a set of test archives as data: what each holds and, for TIM layouts, where each TIM
 * starts; no archive bytes are written here. The list is built on the first request and then
 * shared, and lookup by name walks that same list. In a TIM definition the offsets and plans run
 * in parallel, so plan i belongs at offset i and the two lists must keep equal lengths.
 */
#include "tools/gen/gen_archives.h"

#include <strings.h>

#include <cstring>

const char* gen_layout_name(gen_layout layout) {
  switch (layout) {
    case gen_raw: return "raw";
    case gen_single_tim: return "single_tim";
    case gen_tim_pair: return "tim_pair";
    case gen_tim_table: return "tim_table";
  }
  // Reached only by a value outside the enumerators, for which the caller still gets a printable
  // string.
  return "?";
}

// The slide show: 4-bit 640 x 240 pictures in the first four places, 8-bit
// 320 x 200 ones after that (each filling its place exactly), with a few
// places given odd sizes, a second colour table or no picture at all.
static std::vector<gen_tim_plan> slide1_plans() {
  std::vector<gen_tim_plan> plans;
  // Plan widths count 16-bit units, so 160 is 640 pixels at 4 bits and 320 at 8 bits.
  for (int k = 0; k < 34; ++k) plans.push_back(k < 4 ? gen_tim_plan{gen_tim4, 160, 240, 1} : gen_tim_plan{gen_tim8, 160, 200, 1});
  // The replacements below take no more room than the default plan at their place, so the offsets
  // need no change.
  plans[1] = {gen_tim4, 159, 239, 1};
  plans[6] = {gen_tim8, 159, 199, 2};
  plans[10] = {gen_junk, 100, 100, 0};
  plans[17] = {gen_tim16, 100, 100, 0};
  plans[25] = {gen_bad_id, 160, 200, 1};
  plans[29] = {gen_tim8, 157, 201, 1};
  return plans;
}

static std::vector<gen_archive_def> make_defs() {
  std::vector<gen_archive_def> defs;
  // The name is kept as a pointer, not copied, so it must outlive the list; the string literals
  // below do.
  auto raw = [&](const char* name, int records, int colours, std::vector<gen_raw_part> parts) {
    gen_archive_def def{};
    def.name = name;
    def.layout = gen_raw;
    def.records = records;
    def.colours = colours;
    def.parts = std::move(parts);
    defs.push_back(def);
  };
  auto tims = [&](const char* name, gen_layout layout, std::vector<uint32_t> offsets, std::vector<gen_tim_plan> plans) {
    gen_archive_def def{};
    def.name = name;
    def.layout = layout;
    def.offsets = std::move(offsets);
    def.plans = std::move(plans);
    defs.push_back(def);
  };
  raw("BG.DAT", 184, 256, {{640, 144, 8}});
  raw("HITO.DAT", 390, 256, {{320, 144, 8}, {256, 128, 8}});
  raw("ITEM.DAT", 28, 16, {{112, 56, 4}});
  tims("CONFIG.DAT", gen_single_tim, {0}, {{gen_tim4, 77, 111, 1}});
  tims("JUKE.DAT", gen_single_tim, {0}, {{gen_tim4, 33, 63, 3}});
  tims("SLOT.DAT", gen_single_tim, {0}, {{gen_tim8, 101, 99, 0}});
  tims("TITLE.DAT", gen_single_tim, {0}, {{gen_tim8, 320, 240, 1}});
  // Three tables, then two: the second TIM's pictures keep 01 and 02.
  tims("BJ.DAT", gen_tim_pair, {0, 154144}, {{gen_tim8, 319, 239, 3}, {gen_tim4, 63, 101, 2}});
  // A 16-bit 320 x 240 picture has 153600 bytes of pixels, which leaves room for its headers
  // before 154144.
  tims("JOKER.DAT", gen_tim_pair, {0, 154144}, {{gen_tim16, 320, 240, 0}, {gen_tim8, 123, 45, 1}});
  tims("MEMO.DAT", gen_tim_table, {0, 16512, 33024, 49536, 66048, 220192, 374336, 528480},
       {{gen_tim4, 63, 127, 2},
        {gen_tim8, 45, 161, 1},
        {gen_junk, 64, 64, 0},
        {gen_tim4, 64, 128, 1},
        {gen_tim8, 320, 240, 1},
        {gen_tim8, 301, 233, 2},
        {gen_tim24, 240, 200, 0},
        {gen_tim4, 99, 77, 3}});
  tims("PLYCHG.DAT", gen_tim_table, {0, 154144, 190528, 226912, 263296, 299680, 353504},
       {{gen_tim8, 315, 239, 1},
        {gen_tim4, 47, 187, 1},
        {gen_tim8, 89, 199, 1},
        {gen_bad_id, 80, 200, 1},
        {gen_tim4, 90, 200, 1},
        {gen_tim8, 161, 163, 1},
        {gen_tim8, 33, 65, 1}});
  tims("SAVELOAD.DAT", gen_tim_table, {0, 154144, 193088},
       {{gen_tim4, 159, 241, 4}, {gen_tim8, 97, 193, 1}, {gen_tim8, 1, 1, 1}});
  std::vector<uint32_t> slide1;
  // The first four places are 76864 bytes each, later ones 64544. Place 4 starts where the large
  // ones end, 4 * 76864 = 307456, so both formulas agree there; place 5 starts at 372000.
  for (uint32_t k = 0; k < 34; ++k) slide1.push_back(k <= 4 ? k * 76864 : 307456 + (k - 4) * 64544);
  tims("SLIDE1.DAT", gen_tim_table, slide1, slide1_plans());
  // Entries 1 and 2 lie 608 bytes apart: entry 1 is a small 4-bit TIM.
  tims("SUIRI.DAT", gen_tim_table, {0, 154144, 154752, 285888, 417024, 548160},
       {{gen_tim8, 320, 240, 1},
        {gen_tim4, 5, 53, 1},
        {gen_tim8, 255, 255, 1},
        {gen_tim4, 127, 255, 2},
        {gen_junk, 100, 50, 0},
        {gen_tim8, 127, 129, 1}});
  tims("TEL.DAT", gen_tim_table, {0, 154144, 186976},
       {{gen_tim4, 319, 239, 1}, {gen_tim8, 79, 201, 1}, {gen_tim4, 31, 31, 1}});
  return defs;
}

const std::vector<gen_archive_def>& gen_archive_defs() {
  // Built once, on the first call; references and pointers into it stay valid until the program
  // ends.
  static const std::vector<gen_archive_def> defs = make_defs();
  return defs;
}

const gen_archive_def* gen_find_archive(const char* name) {
  for (const gen_archive_def& def : gen_archive_defs()) {
    // Needs a dot in every table name, since strchr's result is used unchecked.
    size_t stem = std::strchr(def.name, '.') - def.name;
    // The length test makes the base name match whole: "bg" finds BG.DAT, but "bgx" does not,
    // though its first two letters agree.
    if (strcasecmp(name, def.name) == 0 || (std::strlen(name) == stem && strncasecmp(name, def.name, stem) == 0))
      return &def;
  }
  return nullptr;
}
