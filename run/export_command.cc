#include "run/export_command.h"

#include "context/texts.h"
#include "export/export_archive.h"
#include "platform/host/console.h"
#include "run/quit.h"
#include "run/startup.h"
#include "run/walk.h"

namespace {

constexpr char usage_line[] = "--export takes a pattern and a folder: datvista --export 'game/*.DAT' pictures";

// The walk's consumer: each archive's pictures written, what the walk saw
// kept for the gallery.
class exporter final : public archive_consumer {
 public:
  gallery seen;
  outcome consume(run_context* ctx, const archive_catalogue& catalogue) override {
    return export_archive(ctx, catalogue, &writer_, &seen);
  }

 private:
  png_writer writer_;
};

}  // namespace

int run_export(run_context* ctx, int argc, char** argv) {
  if (argc != 4) return end_refused(ctx->io, usage_line, exit_usage);
  ctx->settings.display_mode = display_none;
  ctx->settings.convert_only = true;
  ctx->settings.wait_key = false;
  ctx->io.out->write(text_banner);
  ctx->io.out->write("\n");
  if (set_out_dir(ctx, argv[3], nullptr, argv[2]) == outcome::fail) return end_run(ctx, outcome::fail);
  exporter exporting;
  archive_catalogue in_progress;
  const outcome walked = walk_archives(ctx, argv[2], exporting, &in_progress);
  if (walked != outcome::go_on) return end_run(ctx, walked, in_progress.stream ? &in_progress : nullptr);
  // Last, once every picture it shows is in place; also after damage.
  return end_run(ctx, write_gallery(ctx, exporting.seen));
}
