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

void write_archive_name(const char* name, const char* ext) {
  console_write_name(name);
  console_write_name(ext);
  // Tab stops every 8 columns: the text after the name starts at column 16.
  if (std::strlen(name) + std::strlen(ext) < 8) console_write("\t");
}

outcome enter_archive(run_context* ctx, const char* path, visit_lines lines, archive_catalogue* catalogue) {
  static path_parts parts;  // holds a host-sized directory: kept off the stack
  const bool listing = lines == visit_lines::listing;
  if (std::strlen(path) >= host_path_max || !split_path(path, &parts)) return path_too_long(ctx, path, listing);
  const archive_layout* layout = find_layout(parts.name);
  if (lines == visit_lines::console) {
    console_write_name(parts.name);
    console_write_name(parts.ext);
  }
  if (!layout) {
    *catalogue = archive_catalogue{};
    std::snprintf(catalogue->path, sizeof catalogue->path, "%s", path);
    std::memcpy(catalogue->name, parts.name, sizeof catalogue->name);
    std::memcpy(catalogue->ext, parts.ext, sizeof catalogue->ext);
    if (lines == visit_lines::console) {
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

void leave_archive(run_context* ctx, archive_catalogue* catalogue, visit_lines lines) {
  catalogue_close(catalogue);
  if (lines == visit_lines::later) return;
  if (lines == visit_lines::console) console_write("\n");
  tell_damage(ctx, *catalogue);
}

void tell_damage(run_context* ctx, const archive_catalogue& catalogue) {
  tell_archive_damage(ctx, catalogue.path, catalogue_damage(catalogue));
}

void tell_archive_damage(run_context* ctx, const char* path, const archive_damage& damage) {
  if (!is_damaged(damage)) return;
  char text[256];
  describe_damage(damage, text, sizeof text);
  console_flush();  // the archive's console line first, also where both streams go to one file
  static char shown[2 * host_path_max];  // as the run's end shows paths
  path_as_shown(path, shown, sizeof shown);
  std::fprintf(stderr, "datvista: %s: %s\n", shown, text);
  ctx->damage_told = true;
}
