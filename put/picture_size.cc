#include "put/picture_size.h"

#include <cinttypes>

put_status refuse_size(int64_t w, int64_t h, const picture_size& wanted) {
  return put_status::refuse_f("is %" PRId64 " x %" PRId64 ": this picture takes %d x %d (as converted, each row twice) "
                              "or %d x %d",
                              w, h, wanted.width, 2 * wanted.height, wanted.width, wanted.height);
}
