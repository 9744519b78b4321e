#include "context/out_name.h"

#include <cstdio>

void picture_file_name(const char* base, int number, char* out, const char* extension) {
  if (number == -1) {
    std::snprintf(out, out_name_max + 1, "%.8s%.4s", base, extension);
  } else {
    // Every number keeps all its digits, so no two pictures share a name.
    std::snprintf(out, out_name_max + 1, "%.6s%02x%.4s", base, static_cast<unsigned>(number), extension);
  }
}

void picture_path(const char* out_dir, const char* file_name, char* out) {
  std::snprintf(out, out_path_size, "%s%s", out_dir, file_name);
}
