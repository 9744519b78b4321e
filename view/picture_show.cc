#include "view/picture_show.h"

#include <cstring>

#include "archive/clut.h"
#include "context/out_name.h"
#include "output/picture_table.h"
#include "output/screen/draw.h"
#include "view/draw_picture.h"

void palette_at(const archive_catalogue& catalogue, int index, const uint8_t* entry, uint8_t* palette) {
  // Walking back, each table that is larger than every later one still shows
  // in its entries beyond theirs; a 256-colour table hides all before it.
  int loads[256];
  int count = 0;
  int covered = 0;
  for (int i = index; i >= 0 && covered < 256; --i) {
    const catalogue_picture& p = catalogue.pictures[static_cast<size_t>(i)];
    if (!p.loads_table || p.colours <= covered) continue;
    loads[count++] = i;
    covered = p.colours;
  }
  std::memcpy(palette, entry, 256 * 4);
  while (count > 0) {
    const catalogue_picture& p = catalogue.pictures[static_cast<size_t>(loads[--count])];
    read_colour_table(*catalogue.reader, catalogue.stream, p.table_at, p.colours, palette);
  }
}

static void caption_of(run_context* ctx, const archive_catalogue& catalogue, int index, bool jumped) {
  char name[out_name_max + 1];
  picture_name(catalogue, catalogue.pictures[static_cast<size_t>(index)], name);
  if (jumped) {
    caption_picture_at(&ctx->caption, name, index + 1);
  } else {
    caption_picture(&ctx->caption, name);
  }
}

void show_next(run_context* ctx, const archive_catalogue& catalogue, int index, int* drawn) {
  const catalogue_picture& picture = catalogue.pictures[static_cast<size_t>(index)];
  // A TIM's later tables recolour the pixels already on the screen: only a
  // picture that draws is read whole, and its table then comes with it.
  picture_image image;
  if (picture.draws) read_picture_image(catalogue, picture, &image);
  if (picture.loads_table && picture.draws) load_image_table(ctx, image);
  if (picture.loads_table && !picture.draws) load_picture_table(ctx, catalogue, picture);
  caption_of(ctx, catalogue, index, false);
  if (picture.draws) {
    draw_picture(ctx, image);
    *drawn = index;
  }
}

// The picture whose pixels show at picture `index` going forward: the last
// one up to it that draws. Every layout's first picture draws.
static int drawing_picture(const archive_catalogue& catalogue, int index) {
  while (index > 0 && !catalogue.pictures[static_cast<size_t>(index)].draws) --index;
  return index;
}

void show_reached(run_context* ctx, const archive_catalogue& catalogue, int index, const uint8_t* entry, int* drawn) {
  palette_at(catalogue, index, entry, ctx->palette);
  load_palette(ctx->settings.display_mode, ctx->palette);
  caption_of(ctx, catalogue, index, true);
  const int drawing = drawing_picture(catalogue, index);
  if (drawing != *drawn) {
    picture_image image;
    read_picture_image(catalogue, catalogue.pictures[static_cast<size_t>(drawing)], &image);
    draw_picture(ctx, image);
    *drawn = drawing;
  }
}
