#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/picture_image.h"
#include "context/run_context.h"
#include "output/picture_writer.h"

// Files the run writes into the output folder, each whole or not at all:
// made under a fresh hidden name in the folder and renamed over its own name
// once every byte is written (the host's whole files), so that a file that
// cannot be written whole (a full disk, a size limit) leaves none and the
// earlier file of that name as it was; the archive being read is never
// replaced. One that cannot be created or written fails the run (what, which
// file, why).

// Writes `image` to `path` (a DOS-form path) as `writer` says.
outcome write_picture_file(run_context* ctx, picture_writer& writer, const picture_image& image,
                           const char* path);

// Writes the `size` bytes at `data` to `path` (the export's gallery page).
outcome write_whole_file(run_context* ctx, const uint8_t* data, size_t size, const char* path);
