// A driver without libFuzzer, for the tests: runs a fuzz target's input
// function once on each file named, as the fuzzer runs its seeds.
//   NAME_fuzz_check FILE...

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

constexpr size_t max_input = 1 << 20;
static uint8_t input[max_input];

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  int run = 0;
  for (int i = 1; i < argc; ++i) {
    FILE* f = std::fopen(argv[i], "rb");
    if (!f) {
      std::perror(argv[i]);
      return 1;
    }
    const size_t size = std::fread(input, 1, max_input, f);
    std::fclose(f);
    LLVMFuzzerTestOneInput(input, size);
    ++run;
  }
  std::printf("%d inputs run\n", run);
  return run > 0 ? 0 : 1;
}
