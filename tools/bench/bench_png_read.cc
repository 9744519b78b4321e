// The PNG reader over every .png file of a folder (an --export of the
// generated set, say): the files are read into memory first, then each pass
// decodes all of them; the best pass counts.
//   bench_png_read FOLDER [PASSES]     (default 20)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "put/png_reader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_png_read FOLDER [PASSES]\n");
    return 2;
  }
  const int passes = argc > 2 ? std::atoi(argv[2]) : 20;
  std::vector<std::vector<uint8_t>> files;
  size_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bytes += files.back().size();
  }
  double best = 1e9;
  size_t pixels = 0;
  for (int pass = 0; pass < passes; ++pass) {
    pixels = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<uint8_t>& file : files) {
      picture_file picture;
      const put_status s = read_png(file, picture_size{}, picture);
      if (!s.ok()) {
        std::fprintf(stderr, "bench_png_read: refused: %s\n", s.reason.c_str());
        return 1;
      }
      pixels += picture.pixels.size();
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("%zu files, %zu bytes, %zu pixel bytes: best of %d passes %.4f s (%.1f us a file)\n", files.size(),
              bytes, pixels, passes, best, 1e6 * best / static_cast<double>(files.size()));
  return 0;
}
