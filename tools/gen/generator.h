#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Synthetic archives for every base name of the converter's layout table, at
// their exact record sizes and offsets, with pictures a person can recognise
// (gen_picture.h; the seed turns their colours, and fills what no picture
// holds with random bytes), and a manifest of the pictures the converter
// should write from them.

constexpr uint64_t gen_default_seed = 20240501;

// One picture the converter should write: its file name, its size in source
// rows and where its colour table and first pixel byte lie in the archive.
struct gen_picture {
  std::string name;
  int bits = 0;
  int width = 0;
  int height = 0;
  size_t clut = 0;
  size_t pixels = 0;
};

struct gen_archive {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<gen_picture> pictures;
  std::string manifest;  // this archive's JSON object
};

// Builds archive `name` (file or base name, any case) for `seed`; false when
// no archive has that name. The same seed gives the same bytes, whatever
// other archives are built with it.
bool gen_build_archive(const char* name, uint64_t seed, gen_archive& out);

// Writes the archives into `out_dir` (created if missing) together with
// out_dir/manifest.json. `only` is null for all of them, else a comma-separated
// list of names. On failure returns false with a message in `error`.
bool gen_write_set(const char* out_dir, uint64_t seed, const char* only, std::string& error);
