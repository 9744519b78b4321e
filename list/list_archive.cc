#include "list/list_archive.h"

#include <cstdio>

#include "context/out_name.h"
#include "platform/host/console.h"

void list_header(console& out) { out.write("archive\tpicture\twidth\theight\tbits\tcolours\tpixels\ttable\tstate\n"); }

static void write_archive_name(console& out, const char* name, const char* ext) {
  out.write_name(name);
  out.write_name(ext);
}

outcome list_archive(run_context* ctx, const archive_catalogue& catalogue) {
  console& out = *ctx->io.out;
  for (const catalogue_picture& p : catalogue.pictures) {
    char name[out_name_max + 1];
    picture_name(catalogue, p, name);
    const int64_t needed = picture_bytes_needed(p);
    char state[96];
    if (p.bytes_held < needed) {
      std::snprintf(state, sizeof state, "cut short (%lld of %lld bytes)", static_cast<long long>(p.bytes_held),
                    static_cast<long long>(needed));
    } else {
      std::snprintf(state, sizeof state, "ok");
    }
    char fields[256];
    std::snprintf(fields, sizeof fields, "\t%d\t%d\t%d\t%d\t0x%llx\t0x%llx\t%s\n", p.width, p.height, p.bits,
                  p.colours, static_cast<unsigned long long>(p.pixels_at),
                  static_cast<unsigned long long>(p.table_at), state);
    write_archive_name(out, catalogue.name, catalogue.ext);
    out.write_raw("\t");
    out.write_name(name);
    out.write_raw(fields);
  }
  return outcome::go_on;
}

void list_unsupported(console& out, const char* name, const char* ext) {
  write_archive_name(out, name, ext);
  out.write_raw("\t\t\t\t\t\t\t\tunsupported\n");
}
