#pragma once

#include "archive/picture_image.h"
#include "context/run_context.h"
#include "output/picture_writer.h"

// Writes `image` to `path` (a DOS-form path) as `writer` says. The file takes
// its name only once it is whole: one that cannot be created or written fails
// the run (what, which file, why) and leaves the earlier file of that name
// alone; the archive being read is never replaced.
outcome write_picture_file(run_context* ctx, const picture_writer& writer, const picture_image& image,
                           const char* path);
