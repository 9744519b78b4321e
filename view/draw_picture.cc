#include "view/draw_picture.h"

#include <cstdint>

#include "output/screen/draw.h"
#include "output/screen/screen.h"
#include "stream/cache_stream.h"

void draw_picture(run_context* ctx, FILE* stream, const catalogue_picture& picture) {
  const int16_t mode = ctx->settings.display_mode;
  const int w = picture.width;
  const int h = picture.height;
  clear_previous(mode, &ctx->screen, w, 2 * h);
  show_board_screen(mode, 1);

  const int row_bytes = picture.bits == 4 ? w / 2 : w;
  const int x0 = picture_centre_x - w / 2;
  const int y0 = picture_centre_y - h;
  uint8_t row[max_picture_width];
  uint8_t line[max_picture_width];
  cache_seek(stream, picture.pixels_at, 0);
  for (int r = 0; r < h; ++r) {
    cache_read_zero_filled(stream, row, static_cast<uint16_t>(row_bytes));
    const uint8_t* pixels = row;
    if (picture.bits == 4) {
      for (int i = 0; i < row_bytes; ++i) {
        line[2 * i] = row[i] & 0x0F;
        line[2 * i + 1] = static_cast<uint8_t>(row[i] >> 4);
      }
      if (w % 2 != 0) line[w - 1] = 0;  // no source nibble for an odd last pixel
      pixels = line;
    }
    draw_rows(mode, x0, y0 + 2 * r, w, 1, pixels);
    draw_rows(mode, x0, y0 + 2 * r + 1, w, 1, pixels);
  }
}
