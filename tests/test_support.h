#pragma once
// Small helpers that several unit test files share.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

// The whole content of a file; empty when it cannot be read.
inline std::vector<uint8_t> read_file_bytes(const std::string& path) {
  std::vector<uint8_t> data;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return data;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) data.insert(data.end(), chunk, chunk + got);
  std::fclose(in);
  return data;
}

// Console sinks: collect what the program prints, or pass it to standard
// error, where a death test's child can be matched.
inline std::string console_text;
inline void capture_console(const char* data, size_t size) { console_text.append(data, size); }
// Flushed at once: the C library may buffer standard error (Windows' does
// where it is a file), and the host writes its lines past that buffer.
inline void console_to_stderr(const char* data, size_t size) {
  std::fwrite(data, 1, size, stderr);
  std::fflush(stderr);
}

}  // namespace test_support
