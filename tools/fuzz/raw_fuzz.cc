// libFuzzer target over the archives of raw records (a colour table and the
// pixels of fixed-size pictures, back to back), in converter mode; see
// fuzz_run.h for how an input is run and what is checked. The first byte
// picks the archive name (modulo their number) among the name table's record
// layouts, in its order; the rest is the archive.
//
// These layouts have a target of their own: they write hundreds of
// full-size pictures whatever the input holds (BG 34 MB, HITO 61 MB), so an
// input costs milliseconds, and no byte of a record steers their code, only
// the archive's length. Beside them the TIM readers, which the input does
// steer, would run a fraction as often.

#include "tools/fuzz/fuzz_run.h"

namespace {

bool reads_records(const archive_layout& layout) {
  return layout.kind == layout_kind::colour_records || layout.kind == layout_kind::hito_records;
}

archive_kind kinds[4];
int kind_count = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kind_count = fuzz_run::kinds_where(reads_records, kinds);
  fuzz_start("raw_fuzz", kinds, kind_count);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 1) fuzz_convert(kinds[data[0] % kind_count], data + 1, size - 1);
  return 0;
}
