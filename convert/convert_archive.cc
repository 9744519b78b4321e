#include "convert/convert_archive.h"

#include "context/out_name.h"
#include "output/key_pause.h"
#include "output/picture_file.h"
#include "output/picture_writer.h"
#include "output/picture_table.h"

outcome convert_archive(run_context* ctx, const archive_catalogue& catalogue) {
  caption_archive(&ctx->caption, catalogue.name, catalogue.ext, static_cast<int>(catalogue.pictures.size()));
  // Their buffers serve every picture in turn.
  picture_image image;
  bmp_writer writer;
  for (const catalogue_picture& picture : catalogue.pictures) {
    // The table read with the picture is the one it loads.
    read_picture_image(catalogue, picture, &image);
    if (picture.loads_table) load_image_table(ctx, image);
    char name[out_name_max + 1];
    picture_name(catalogue, picture, name);
    caption_picture(&ctx->caption, name);
    char path[out_path_size];
    picture_path(ctx->out_dir, name, path);
    if (write_picture_file(ctx, writer, image, path) == outcome::fail) return outcome::fail;
    switch (key_pause(ctx, false)) {
      case pause_answer::stop: return outcome::stop;
      case pause_answer::fail: return outcome::fail;
      default: break;
    }
  }
  return outcome::go_on;
}
