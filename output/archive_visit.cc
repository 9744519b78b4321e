#include "output/archive_visit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/damage.h"
#include "archive/layout_table.h"
#include "context/texts.h"
#include "platform/host/console.h"
#include "platform/host/dos_file.h"
#include "platform/host/dos_path.h"

static outcome path_too_long(run_context* ctx, const char* path, bool listing) {
  return fail_with(&ctx->error, listing ? nullptr : text_path_too_long, path, dos_error_text(ENAMETOOLONG));
}

outcome enter_archive(run_context* ctx, const char* path, bool listing, archive_catalogue* catalogue) {
  static path_parts parts;  // holds a host-sized directory: kept off the stack
  if (std::strlen(path) >= host_path_max || !split_path(path, &parts)) return path_too_long(ctx, path, listing);
  const archive_layout* layout = find_layout(parts.name);
  if (!listing) {
    console_write_name(parts.name);
    console_write_name(parts.ext);
  }
  if (!layout) {
    *catalogue = archive_catalogue{};
    std::snprintf(catalogue->path, sizeof catalogue->path, "%s", path);
    std::memcpy(catalogue->name, parts.name, sizeof catalogue->name);
    std::memcpy(catalogue->ext, parts.ext, sizeof catalogue->ext);
    if (!listing) {
      // Tab stops every 8 columns: the message starts at column 16.
      if (std::strlen(parts.name) + std::strlen(parts.ext) < 8) console_write("\t");
      console_write(text_unsupported);
      console_write("\n");
    }
    return outcome::go_on;
  }
  if (!catalogue_open(path, *layout, catalogue)) {
    return fail_with(&ctx->error, listing ? nullptr : text_cannot_open_input, path, dos_error_text(errno));
  }
  return outcome::go_on;
}

void leave_archive(run_context* ctx, archive_catalogue* catalogue, bool listing) {
  catalogue_close(catalogue);
  if (!listing) console_write("\n");
  tell_damage(ctx, *catalogue);
}

void tell_damage(run_context* ctx, const archive_catalogue& catalogue) {
  const archive_damage damage = catalogue_damage(catalogue);
  if (!is_damaged(damage)) return;
  char text[256];
  describe_damage(damage, text, sizeof text);
  console_flush();  // the archive's console line first, also where both streams go to one file
  static char shown[2 * host_path_max];  // as the run's end shows paths
  path_as_shown(catalogue.path, shown, sizeof shown);
  std::fprintf(stderr, "datvista: %s: %s\n", shown, text);
  ctx->damage_told = true;
}
