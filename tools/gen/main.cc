// datvista_gen OUTDIR [--seed N] [--only NAME[,NAME...]]
// Writes the synthetic archive set and its manifest into OUTDIR.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/gen/generator.h"

// Status 2 marks a bad command line; main returns 1 when generating fails.
static int usage() {
  std::fputs("usage: datvista_gen OUTDIR [--seed N] [--only NAME[,NAME...]]\n", stderr);
  return 2;
}

int main(int argc, char** argv) {
  const char* out_dir = nullptr;
  const char* only = nullptr;
  uint64_t seed = gen_default_seed;
  for (int i = 1; i < argc; ++i) {
    // As the last argument, without a value, the option falls through to usage(). Base 0 lets the
    // seed be decimal, 0x hexadecimal or, with a leading 0, octal.
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      char* end = nullptr;
      seed = std::strtoull(argv[++i], &end, 0);
      // Text after the number is refused; an empty value needs its own test, since `end` then also
      // points at a terminator.
      if (*argv[i] == '\0' || *end != '\0') return usage();
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (argv[i][0] != '-' && !out_dir) {
      out_dir = argv[i];
    } else {
      return usage();
    }
  }
  if (!out_dir) return usage();
  std::string error;
  if (!gen_write_set(out_dir, seed, only, error)) {
    std::fprintf(stderr, "datvista_gen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
