#include "view/draw_picture.h"

#include <cstdint>

#include "output/screen/draw.h"
#include "output/screen/screen.h"

void draw_picture(run_context* ctx, const picture_image& image) {
  const int16_t mode = ctx->settings.display_mode;
  const int w = image.width;
  const int h = image.height;
  clear_previous(mode, &ctx->screen, w, 2 * h);
  show_board_screen(mode, 1);

  const int x0 = picture_centre_x - w / 2;
  const int y0 = picture_centre_y - h;
  for (int r = 0; r < h; ++r) {
    draw_rows(mode, x0, y0 + 2 * r, w, 1, image.row(r));
    draw_rows(mode, x0, y0 + 2 * r + 1, w, 1, image.row(r));
  }
}
