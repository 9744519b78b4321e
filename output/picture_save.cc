#include "output/picture_save.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "context/texts.h"
#include "output/bmp.h"
#include "platform/host/dos_file.h"
#include "stream/cache_stream.h"

// One row buffer takes the widest 8-bit row with its stride fill; 4-bit rows
// need half of it.
constexpr int max_row_bytes = bmp_stride_8bpp(max_picture_width);

static outcome cannot_write(run_context* ctx, const char* path) {
  return fail_with(&ctx->error, text_cannot_write, path, dos_error_text(errno));
}

outcome save_picture(run_context* ctx, FILE* stream, const catalogue_picture& picture, const char* path) {
  const int w = picture.width;
  const int h = picture.height;
  FILE* out = cache_open(path, "wb");
  if (!out) return fail_with(&ctx->error, text_cannot_create, path, dos_error_text(errno));
  // Larger writes than the file layer's default: one BMP file is open at a time.
  static char out_buffer[64 * 1024];
  std::setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);
  bool written = write_bmp_header(out, w, 2 * h, picture.colours, ctx->palette);

  const int row_bytes = picture.bits == 4 ? w / 2 : w;
  const int stride = picture.bits == 4 ? bmp_stride_4bpp(w) : bmp_stride_8bpp(w);
  uint8_t row[max_row_bytes];
  // BMP rows run bottom-up: seek to each source row from the last one back.
  for (int r = h - 1; r >= 0 && written; --r) {
    cache_seek(stream, picture.pixels_at + static_cast<int64_t>(r) * row_bytes, 0);
    cache_read_zero_filled(stream, row, static_cast<uint16_t>(row_bytes));
    if (picture.bits == 4) {
      // A BMP holds the left pixel in the high nibble.
      for (int i = 0; i < row_bytes; ++i) row[i] = static_cast<uint8_t>(row[i] >> 4 | row[i] << 4);
    }
    std::memset(row + row_bytes, 0, static_cast<size_t>(stride - row_bytes));
    written = std::fwrite(row, 1, static_cast<size_t>(stride), out) == static_cast<size_t>(stride) &&
              std::fwrite(row, 1, static_cast<size_t>(stride), out) == static_cast<size_t>(stride);
  }
  // The file takes its name only when whole; the file layer buffers writes,
  // so a full disk may only show at the close.
  switch (dos_create_end(out, written)) {
    case create_end::placed:
      return outcome::go_on;
    case create_end::not_written:
      return cannot_write(ctx, path);
    case create_end::not_placed:
      break;
  }
  return fail_with(&ctx->error, text_cannot_create, path, dos_error_text(errno));
}
