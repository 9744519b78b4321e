#include "output/archive_visit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "archive/layout_table.h"
#include "context/texts.h"
#include "platform/host/console.h"
#include "platform/host/dos_path.h"

static outcome path_too_long(run_context* ctx, const char* path, bool listing) {
  return fail_with(&ctx->error, listing ? nullptr : text_path_too_long, path,
                   ctx->io.system->error_text(ENAMETOOLONG));
}

void write_archive_name(console& out, const char* name, const char* ext) {
  out.write_name(name);
  out.write_name(ext);
  // Tab stops every 8 columns: the text after the name starts at column 16.
  if (std::strlen(name) + std::strlen(ext) < 8) out.write("\t");
}

outcome enter_archive(run_context* ctx, const char* path, visit_lines lines, archive_catalogue* catalogue) {
  auto held_parts = std::make_unique<path_parts>();  // holds a host-sized directory
  path_parts& parts = *held_parts;
  const bool listing = lines == visit_lines::listing;
  if (std::strlen(path) >= host_path_max || !split_path(path, &parts)) return path_too_long(ctx, path, listing);
  const archive_layout* layout = find_layout(parts.name);
  console& out = *ctx->io.out;
  if (lines == visit_lines::console) {
    out.write_name(parts.name);
    out.write_name(parts.ext);
  }
  if (!layout) {
    *catalogue = archive_catalogue{};
    std::snprintf(catalogue->path, sizeof catalogue->path, "%s", path);
    std::memcpy(catalogue->name, parts.name, sizeof catalogue->name);
    std::memcpy(catalogue->ext, parts.ext, sizeof catalogue->ext);
    if (lines == visit_lines::console) {
      // Tab stops every 8 columns: the message starts at column 16.
      if (std::strlen(parts.name) + std::strlen(parts.ext) < 8) out.write("\t");
      out.write(text_unsupported);
      out.write("\n");
    }
    return outcome::go_on;
  }
  int error = 0;
  if (!catalogue_open(*ctx->io.stream, path, *layout, catalogue, &error)) {
    return fail_with(&ctx->error, listing ? nullptr : text_cannot_open_input, path,
                     ctx->io.system->error_text(error));
  }
  return outcome::go_on;
}

void leave_archive(run_context* ctx, archive_catalogue* catalogue, visit_lines lines) {
  catalogue_close(catalogue);
  if (lines == visit_lines::later) return;
  if (lines == visit_lines::console) ctx->io.out->write("\n");
  tell_damage(ctx, *catalogue);
}

void tell_damage(run_context* ctx, const archive_catalogue& catalogue) {
  tell_archive_damage(ctx, catalogue.path, catalogue_damage(catalogue));
}

void tell_archive_damage(run_context* ctx, const char* path, const archive_damage& damage) {
  if (!is_damaged(damage)) return;
  char text[256];
  describe_damage(damage, text, sizeof text);
  // The archive's console line first, also where both streams go to one file.
  ctx->io.out->error_at(path, text);
  ctx->damage_told = true;
}
