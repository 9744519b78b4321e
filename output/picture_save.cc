#include "output/picture_save.h"

#include "output/picture_file.h"
#include "output/picture_writer.h"

outcome save_picture(run_context* ctx, const picture_image& image, const char* path) {
  bmp_writer writer;
  return write_picture_file(ctx, writer, image, path);
}
