#include "output/picture_table.h"

#include "archive/clut.h"
#include "output/screen/draw.h"

void load_picture_table(run_context* ctx, const archive_catalogue& catalogue, const catalogue_picture& picture) {
  read_colour_table(*catalogue.reader, catalogue.stream, picture.table_at, picture.colours, ctx->palette);
  load_palette(ctx->settings.display_mode, ctx->palette);
}

void load_image_table(run_context* ctx, const picture_image& image) {
  widen_picture_table(image, ctx->palette);
  load_palette(ctx->settings.display_mode, ctx->palette);
}
