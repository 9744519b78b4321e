#pragma once
#include <cstddef>

#include "platform/host/dos_path.h"
#include "platform/host/host.h"

// Where a picture's edited file lies: in the picture folder, under the name
// the converter gives the picture (NAME.bmp) or with ".png" in place of
// ".bmp", letter case as the converter writes it.

enum class picture_source { none, bmp, png, both };

// Looks for `bmp_name`'s two files in `dir` (a DOS-form folder path without
// a trailing separator; empty for the root); the one found goes to `path`
// (DOS form, capacity `cap`), and with `both` the .bmp one. A name that is
// there as anything (a link, a folder) counts as there: reading it tells
// what is wrong. `none` also where the path does not fit.
picture_source find_picture_source(host& system, const char* dir, const char* bmp_name, char* path, size_t cap);
