#include "output/emit.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "globals/out_name.h"
#include "globals/quit.h"
#include "globals/settings.h"
#include "globals/texts.h"
#include "output/bmp.h"
#include "output/key_pause.h"
#include "output/screen/draw.h"
#include "output/screen/screen.h"
#include "platform/caption.h"
#include "platform/dos_file.h"
#include "stream/cache_stream.h"

// One row buffer takes the widest 8-bit row with its stride fill; 4-bit rows
// need half of it.
constexpr int max_row_bytes = bmp_stride_8bpp(max_picture_width);

static int source_row_bytes(int w, int bits) { return bits == 4 ? w / 2 : w; }

static bool picture_fits(int w, int h) {
  return w >= 0 && w <= max_picture_width && h >= 0 && h <= max_picture_height;
}

// A picture the row buffers cannot take is passed over: the stream moves on as
// if it had been emitted, so the caller's next record still lines up.
static void pass_over_picture(FILE* stream, int w, int h, int bits) {
  if (w <= 0 || h <= 0) return;
  int64_t start = cache_tell(stream);
  cache_seek(stream, start + static_cast<int64_t>(h) * source_row_bytes(w, bits), 0);
}

// Writes the picture at the stream's position to out_path as a line-doubled
// BMP, leaves the stream just past the pixels, then pauses; `asked`: the user
// asked for it with [S].
static void save_picture(FILE* stream, int w, int h, int bits, bool asked = false) {
  if (!picture_fits(w, h)) {
    pass_over_picture(stream, w, h, bits);
    return;
  }
  FILE* out = cache_open(out_path, "wb");
  if (!out) quit_with_error(text_cannot_create, out_path, dos_error_text(errno));
  // Larger writes than the file layer's default: one BMP file is open at a time.
  static char out_buffer[64 * 1024];
  std::setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);
  write_bmp_header(out, w, 2 * h, bits == 4 ? 16 : 256);

  int row_bytes = source_row_bytes(w, bits);
  int stride = bits == 4 ? bmp_stride_4bpp(w) : bmp_stride_8bpp(w);
  int64_t start = cache_tell(stream);
  uint8_t row[max_row_bytes];
  // BMP rows run bottom-up: seek to each source row from the last one back.
  for (int r = h - 1; r >= 0; --r) {
    cache_seek(stream, start + static_cast<int64_t>(r) * row_bytes, 0);
    cache_read_zero_filled(stream, row, static_cast<uint16_t>(row_bytes));
    if (bits == 4) {
      // A BMP holds the left pixel in the high nibble.
      for (int i = 0; i < row_bytes; ++i) row[i] = static_cast<uint8_t>(row[i] >> 4 | row[i] << 4);
    }
    std::memset(row + row_bytes, 0, static_cast<size_t>(stride - row_bytes));
    write_or_quit(row, 1, static_cast<size_t>(stride), out);
    write_or_quit(row, 1, static_cast<size_t>(stride), out);
  }
  close_or_quit(out);
  cache_seek(stream, start + static_cast<int64_t>(h) * row_bytes, 0);
  if (asked) caption_saved(out_path);
  key_pause();
}

// A save that [S] asked for: the pause at its end must not wait again.
static void save_on_request(FILE* stream, int w, int h, int bits) {
  wait_key = 0;
  save_picture(stream, w, h, bits, true);
  wait_key = 1;
}

static void emit_picture(FILE* stream, int w, int h, int bits) {
  caption_picture(out_path);
  if (convert_only == 1) {
    save_picture(stream, w, h, bits);
    return;
  }
  if (!picture_fits(w, h)) {
    pass_over_picture(stream, w, h, bits);
    return;
  }
  clear_previous(w, 2 * h);
  show_board_screen(1);

  int row_bytes = source_row_bytes(w, bits);
  int64_t start = cache_tell(stream);
  int x0 = picture_centre_x - w / 2;
  int y0 = picture_centre_y - h;
  uint8_t row[max_row_bytes];
  uint8_t line[max_picture_width];
  for (int r = 0; r < h; ++r) {
    cache_read_zero_filled(stream, row, static_cast<uint16_t>(row_bytes));
    const uint8_t* pixels = row;
    if (bits == 4) {
      for (int i = 0; i < row_bytes; ++i) {
        line[2 * i] = row[i] & 0x0F;
        line[2 * i + 1] = static_cast<uint8_t>(row[i] >> 4);
      }
      if (w % 2 != 0) line[w - 1] = 0;  // no source nibble for an odd last pixel
      pixels = line;
    }
    draw_rows(x0, y0 + 2 * r, w, 1, pixels);
    draw_rows(x0, y0 + 2 * r + 1, w, 1, pixels);
  }

  if (key_pause()) {
    cache_seek(stream, start, 0);
    save_on_request(stream, w, h, bits);
  } else {
    cache_seek(stream, start + static_cast<int64_t>(h) * row_bytes, 0);
  }
}

void emit_picture_4bpp(FILE* stream, int w, int h) { emit_picture(stream, w, h, 4); }
void emit_picture_8bpp(FILE* stream, int w, int h) { emit_picture(stream, w, h, 8); }

static void emit_recoloured(FILE* stream, int w, int h, int bits) {
  caption_picture(out_path);
  if (convert_only == 1) {
    save_picture(stream, w, h, bits);
  } else if (key_pause()) {
    save_on_request(stream, w, h, bits);
  }
}

void emit_recoloured_4bpp(FILE* stream, int w, int h) { emit_recoloured(stream, w, h, 4); }
void emit_recoloured_8bpp(FILE* stream, int w, int h) { emit_recoloured(stream, w, h, 8); }
