#include "output/picture_file.h"

#include <cerrno>
#include <cstdio>

#include "context/texts.h"
#include "platform/host/dos_file.h"
#include "stream/cache_stream.h"

namespace {

bool into_file(void* context, const uint8_t* data, size_t size) {
  return std::fwrite(data, 1, size, static_cast<FILE*>(context)) == size;
}

// Opens the file, lets `fill` write it through a sink, and places it.
template <typename Fill>
outcome write_whole(run_context* ctx, const char* path, Fill fill) {
  FILE* out = cache_open(path, "wb");
  if (!out) return fail_with(&ctx->error, text_cannot_create, path, dos_error_text(errno));
  // Larger writes than the file layer's default: one such file is open at a time.
  static char out_buffer[64 * 1024];
  std::setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);
  const bool written = fill(byte_sink{into_file, out});
  // The file layer buffers writes, so a full disk may only show at the close.
  switch (dos_create_end(out, written)) {
    case create_end::placed:
      return outcome::go_on;
    case create_end::not_written:
      return fail_with(&ctx->error, text_cannot_write, path, dos_error_text(errno));
    case create_end::not_placed:
      break;
  }
  return fail_with(&ctx->error, text_cannot_create, path, dos_error_text(errno));
}

}  // namespace

outcome write_picture_file(run_context* ctx, const picture_writer& writer, const picture_image& image,
                           const char* path) {
  return write_whole(ctx, path, [&](const byte_sink& sink) { return writer.write(image, sink); });
}

outcome write_whole_file(run_context* ctx, const uint8_t* data, size_t size, const char* path) {
  return write_whole(ctx, path, [&](const byte_sink& sink) { return sink.put(data, size); });
}
