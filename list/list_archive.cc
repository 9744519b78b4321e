#include "list/list_archive.h"

#include <cstdio>

#include "archive/damage.h"
#include "context/out_name.h"
#include "platform/host/console.h"

void list_header() { console_write("archive\tpicture\twidth\theight\tbits\tcolours\tpixels\ttable\tstate\n"); }

static void write_archive_name(const char* name, const char* ext) {
  console_write_name(name);
  console_write_name(ext);
}

outcome list_archive(run_context*, const archive_catalogue& catalogue) {
  for (const catalogue_picture& p : catalogue.pictures) {
    char name[out_name_max + 1];
    picture_name(catalogue, p, name);
    char state[96];
    describe_picture_state(p, state, sizeof state);
    char fields[256];
    std::snprintf(fields, sizeof fields, "\t%d\t%d\t%d\t%d\t0x%llx\t0x%llx\t%s\n", p.width, p.height, p.bits,
                  p.colours, static_cast<unsigned long long>(p.pixels_at),
                  static_cast<unsigned long long>(p.table_at), state);
    write_archive_name(catalogue.name, catalogue.ext);
    console_write_raw("\t");
    console_write_name(name);
    console_write_raw(fields);
  }
  return outcome::go_on;
}

void list_unsupported(const char* name, const char* ext) {
  write_archive_name(name, ext);
  console_write_raw("\t\t\t\t\t\t\t\tunsupported\n");
}
