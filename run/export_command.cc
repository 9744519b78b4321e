#include "run/export_command.h"

#include "context/texts.h"
#include "export/export_archive.h"
#include "platform/host/console.h"
#include "run/quit.h"
#include "run/startup.h"
#include "run/walk.h"

namespace {

constexpr char usage_line[] = "--export takes a pattern and a folder: datvista --export 'game/*.DAT' pictures";

// What the walk saw, for the gallery; the consumer's only way to it.
gallery seen;

outcome export_one(run_context* ctx, const archive_catalogue& catalogue) { return export_archive(ctx, catalogue, &seen); }

const archive_consumer exporter = {export_one, false};

}  // namespace

int run_export(run_context* ctx, int argc, char** argv) {
  if (argc != 4) return end_refused(usage_line, exit_usage);
  ctx->settings.display_mode = display_none;
  ctx->settings.convert_only = true;
  ctx->settings.wait_key = false;
  console_write(text_banner);
  console_write("\n");
  if (set_out_dir(ctx, argv[3], nullptr, argv[2]) == outcome::fail) return end_run(ctx, outcome::fail);
  seen = gallery{};
  archive_catalogue in_progress;
  const outcome walked = walk_archives(ctx, argv[2], exporter, &in_progress);
  if (walked != outcome::go_on) return end_run(ctx, walked, in_progress.stream ? &in_progress : nullptr);
  // Last, once every picture it shows is in place; also after damage.
  const outcome written = write_gallery(ctx, seen);
  seen = gallery{};
  return end_run(ctx, written);
}
