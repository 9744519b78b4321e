#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos_path.h"

// Parts of the current archive's path: set by the walk (from the pattern) and
// by dispatch (from each archive). in_name and in_ext keep their DOS cuts of
// 8 and 4 characters: they choose the layout and form the output names.
extern char in_drive[3];
extern char in_dir[host_path_max];
extern char in_name[9];
extern char in_ext[5];

// The output directory followed by the current output file name. Its leading
// part, out_dir, is set once at start-up: a path ending in "\", a bare drive
// ("A:"), or ".\"; behind it make_out_name writes each file's name.
// Longest file name behind out_dir: 6 characters of the base name, up to eight
// hexadecimal digits of a picture number, ".bmp".
constexpr size_t out_name_max = 18;
constexpr size_t out_path_size = host_path_max + out_name_max + 1;
extern char out_path[out_path_size];

// Writes the name of picture `number` behind out_dir: -1 gives in_name + ".bmp",
// any other number the first 6 characters of in_name, the number in lower-case
// hexadecimal with at least two digits, and ".bmp". Numbers are never negative
// but for -1.
void make_out_name(int number);

// Empties the path parts and out_path.
void out_name_reset();
