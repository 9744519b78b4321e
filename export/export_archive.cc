#include "export/export_archive.h"

#include <string>

#include "archive/damage.h"
#include "archive/picture_image.h"
#include "context/out_name.h"
#include "output/picture_file.h"
#include "output/picture_writer.h"
#include "platform/host/dos_path.h"

namespace {

// What the gallery says of the archive: its name as the console prints it,
// its path, its damage.
gallery_archive seen_archive(const archive_catalogue& catalogue) {
  gallery_archive a;
  a.name = std::string(catalogue.name) + catalogue.ext;
  // As messages show paths: "/" between folders, a drive path as given.
  a.path = catalogue.path;
  if (!names_drive(catalogue.path))
    for (char& c : a.path)
      if (c == '\\') c = '/';
  const archive_damage damage = catalogue_damage(catalogue);
  if (is_damaged(damage)) {
    char text[256];
    describe_damage(damage, text, sizeof text);
    a.damage = text;
  }
  return a;
}

gallery_picture seen_picture(const catalogue_picture& p, const char* file) {
  gallery_picture g;
  g.file = file;
  g.width = p.width;
  g.height = p.height;
  g.bits = p.bits;
  g.colours = p.colours;
  g.pixels_at = p.pixels_at;
  g.table_at = p.table_at;
  char state[96];
  describe_picture_state(p, state, sizeof state);
  g.state = state;
  return g;
}

}  // namespace

outcome export_archive(run_context* ctx, const archive_catalogue& catalogue, picture_writer* writer, gallery* seen) {
  gallery_archive& archive = seen->archives.emplace_back(seen_archive(catalogue));
  picture_image image;  // its buffers serve every picture in turn
  for (const catalogue_picture& picture : catalogue.pictures) {
    read_picture_image(catalogue, picture, &image);
    char name[out_name_max + 1];
    picture_name(catalogue, picture, name, writer->extension());
    char path[out_path_size];
    picture_path(ctx->out_dir, name, path);
    if (write_picture_file(ctx, *writer, image, path) == outcome::fail) return outcome::fail;
    archive.pictures.push_back(seen_picture(picture, name));
  }
  return outcome::go_on;
}

outcome write_gallery(run_context* ctx, const gallery& seen) {
  const std::string page = gallery_page(seen);
  char path[out_path_size];
  picture_path(ctx->out_dir, "index.html", path);
  return write_whole_file(ctx, reinterpret_cast<const uint8_t*>(page.data()), page.size(), path);
}
