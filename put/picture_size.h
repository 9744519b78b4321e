#pragma once
#include <cstdint>

#include "put/put_status.h"

// The picture a file is read for, as the archive holds it: its file is
// width x 2 * height (as converted, each row twice) or width x height. Zero
// sizes: any sensible size.
struct picture_size {
  int width = 0;
  int height = 0;

  bool any() const { return width == 0; }
  bool fits(int64_t w, int64_t h) const {
    return any() || (w == width && (h == height || h == 2 * int64_t{height}));
  }
  // Bytes of a picture file of that picture that are more than any editor
  // writes for it: four times its pixels line-doubled at 32 bits, and a
  // megabyte for headers, tables, profiles and text.
  int64_t most_file_bytes() const { return 32 * int64_t{width} * height + (int64_t{1} << 20); }
};

// The refusal of a file of w x h pixels for `wanted`: "is 64 x 28: this
// picture takes 640 x 288 (as converted, each row twice) or 640 x 144".
put_status refuse_size(int64_t w, int64_t h, const picture_size& wanted);
