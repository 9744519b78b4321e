// libFuzzer target over the archives whose pictures are TIM images (one, a
// pair, or a table of them), in converter mode; see fuzz_run.h for how an
// input is run and what is checked. The first byte picks the archive name
// (modulo their number) among the name table's TIM layouts, in its order;
// the rest is the archive.

#include "tools/fuzz/fuzz_run.h"

namespace {

bool reads_tims(const archive_layout& layout) {
  return layout.kind == layout_kind::single_tim || layout.kind == layout_kind::tim_table;
}

archive_kind kinds[16];
int kind_count = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kind_count = fuzz_run::kinds_where(reads_tims, kinds);
  fuzz_start("archive_fuzz", kinds, kind_count);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 1) fuzz_convert(kinds[data[0] % kind_count], data + 1, size - 1);
  return 0;
}
