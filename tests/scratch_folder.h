#pragma once
// A fresh scratch folder for a test, on every host: PREFIX and a random part,
// under DATVISTA_TEST_TMP (made where missing) or the system's temporary
// folder. Empty where none can be made.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

inline std::string make_scratch_folder(const char* prefix) {
  const char* base = std::getenv("DATVISTA_TEST_TMP");
  std::error_code error;
  const std::filesystem::path root = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path(error);
  std::filesystem::create_directories(root, error);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    const std::filesystem::path folder = root / (std::string(prefix) + tag);
    // "/" between the parts, as the tests join names on.
    if (std::filesystem::create_directory(folder, error)) return folder.generic_string();
  }
  return "";
}
