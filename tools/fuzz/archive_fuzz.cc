// libFuzzer target over the archives whose pictures are TIM images (one, a
// pair, or a table of them), in converter mode; see fuzz_run.h for how an
// input is run and what is checked. The first byte picks the archive name
// (modulo their number); the rest is the archive.

#include "tools/fuzz/fuzz_run.h"

namespace {

const archive_kind kinds[] = {
    {"CONFIG.DAT", &fuzz_run::single_tim_table, false}, {"JUKE.DAT", &fuzz_run::single_tim_table, false},
    {"SLOT.DAT", &fuzz_run::single_tim_table, false},   {"TITLE.DAT", &fuzz_run::single_tim_table, false},
    {"BJ.DAT", &tim_pair_table, true},        {"JOKER.DAT", &tim_pair_table, true},
    {"MEMO.DAT", &memo_table, true},          {"PLYCHG.DAT", &plychg_table, true},
    {"SAVELOAD.DAT", &saveload_table, true},  {"SLIDE1.DAT", &slide1_table, true},
    {"SUIRI.DAT", &suiri_table, true},        {"TEL.DAT", &tel_table, true},
};
constexpr int kind_count = sizeof kinds / sizeof kinds[0];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_start("archive_fuzz", kinds, kind_count);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 1) fuzz_convert(kinds[data[0] % kind_count], data + 1, size - 1);
  return 0;
}
