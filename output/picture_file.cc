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

}  // namespace

outcome write_picture_file(run_context* ctx, const picture_writer& writer, const picture_image& image,
                           const char* path) {
  host& system = *ctx->io.system;
  whole_file file;
  if (int error = ctx->io.stream->create(path, &file))
    return fail_with(&ctx->error, text_cannot_create, path, system.error_text(error));
  file_sink sink{&system, &file};
  if (!writer.write(image, byte_sink{into_file, &sink})) {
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
