#pragma once

#include "archive/picture_image.h"
#include "context/run_context.h"

// Writes `image` to `path` (a DOS-form path) as the converter's BMP: header,
// its table, rows bottom-up, each twice (bmp_writer). Whole or not at all,
// as write_picture_file makes every picture file.
outcome save_picture(run_context* ctx, const picture_image& image, const char* path);
