#include "output/picture_file.h"

#include "context/texts.h"

namespace {

// The writer's bytes into the host's whole file.
struct file_sink {
  host* system;
  whole_file* file;
  int error = 0;
};

bool into_file(void* context, const uint8_t* data, size_t size) {
  auto* sink = static_cast<file_sink*>(context);
  sink->error = sink->system->write(*sink->file, data, size);
  return sink->error == 0;
}

// Makes the file, lets `fill` write it through a sink, and places it.
template <typename Fill>
outcome write_whole(run_context* ctx, const char* path, Fill fill) {
  host& system = *ctx->io.system;
  whole_file file;
  if (int error = ctx->io.stream->create(path, &file))
    return fail_with(&ctx->error, text_cannot_create, path, system.error_text(error));
  file_sink sink{&system, &file};
  if (!fill(byte_sink{into_file, &sink})) {
    system.discard(file);
    return fail_with(&ctx->error, text_cannot_write, path, system.error_text(sink.error));
  }
  int error = 0;
  switch (system.commit(file, &error)) {
    case commit_end::placed:
      return outcome::go_on;
    case commit_end::not_written:
      return fail_with(&ctx->error, text_cannot_write, path, system.error_text(error));
    case commit_end::not_placed:
      break;
  }
  return fail_with(&ctx->error, text_cannot_create, path, system.error_text(error));
}

}  // namespace

outcome write_picture_file(run_context* ctx, picture_writer& writer, const picture_image& image,
                           const char* path) {
  return write_whole(ctx, path, [&](const byte_sink& sink) { return writer.write(image, sink); });
}

outcome write_whole_file(run_context* ctx, const uint8_t* data, size_t size, const char* path) {
  return write_whole(ctx, path, [&](const byte_sink& sink) { return sink.put(data, size); });
}
