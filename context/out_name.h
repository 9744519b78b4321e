#pragma once
#include <cstddef>

#include "platform/host/dos_path.h"

// Longest picture file name: 6 characters of the base name, up to eight
// hexadecimal digits of a picture number, ".bmp".
constexpr size_t out_name_max = 18;
// The output folder (see run_context) followed by a picture file name.
constexpr size_t out_path_size = host_path_max + 2 + out_name_max + 1;

// The file name of picture `number` of an archive of base name `base` (as the
// path split cuts it, at most 8 characters): -1 gives `base` + ".bmp", any
// other number the first 6 characters of `base`, the number in lower-case
// hexadecimal with at least two digits, and ".bmp". Numbers are never negative
// but for -1. `extension` (at most 4 characters, with its dot) replaces
// ".bmp" for files of another format. `out` holds out_name_max + 1 bytes.
void picture_file_name(const char* base, int number, char* out, const char* extension = ".bmp");

// `out_dir` followed by `file_name`, in `out` (room out_path_size).
void picture_path(const char* out_dir, const char* file_name, char* out);
