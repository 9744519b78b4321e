#include "view/view_session.h"

#include <cstring>

#include "output/archive_visit.h"
#include "view/picture_show.h"
#include "view/view_archive.h"

// Where the next archive entered is shown from.
struct entering {
  int step = 1;           // +1 on, -1 back
  bool at_last = false;   // its last picture, else its first
  bool going_on = true;   // forward steps from the picture shown last
};

// The entry palette of file `at`, kept from the first time a run going
// forward entered it (as `carried`).
static const uint8_t* entry_palette(view_session* s, int at, const entering& how, const uint8_t* carried) {
  int& slot = s->palette_of[static_cast<size_t>(at)];
  if (slot < 0) {
    slot = static_cast<int>(s->entry_palettes.size());
    s->entry_palettes.emplace_back();
  }
  uint8_t* kept = s->entry_palettes[static_cast<size_t>(slot)].data();
  if (how.step > 0) std::memcpy(kept, carried, 256 * 4);
  return kept;
}

static bool pictures_before(const view_session& s, int at) {
  for (int i = 0; i < at; ++i)
    if (s.pictures[static_cast<size_t>(i)] > 0) return true;
  return false;
}

static void leave_open(run_context* ctx, view_session* s) {
  leave_archive(ctx, &s->catalogue, visit_lines::console);
  s->open = false;
}

outcome view_archives(run_context* ctx, const std::vector<std::string>& paths, view_session* s) {
  const int files = static_cast<int>(paths.size());
  s->open = false;
  s->pictures.assign(paths.size(), -1);
  s->palette_of.assign(paths.size(), -1);
  s->entry_palettes.clear();
  // The palette as a forward run leaves the files passed so far.
  uint8_t carried[256 * 4];
  uint8_t at_start[256 * 4];
  std::memcpy(at_start, ctx->palette, sizeof at_start);
  std::memcpy(carried, at_start, sizeof carried);
  entering how;
  int at = 0;
  while (at < files) {
    if (at < 0) {
      // The files changed under the run: none before holds pictures now.
      at = 0;
      how = entering{1, false, false};
      std::memcpy(carried, at_start, sizeof carried);
    }
    if (enter_archive(ctx, paths[static_cast<size_t>(at)].c_str(), visit_lines::console, &s->catalogue) == outcome::fail)
      return outcome::fail;
    s->open = s->catalogue.layout != nullptr;
    const int count = s->open ? static_cast<int>(s->catalogue.pictures.size()) : 0;
    s->pictures[static_cast<size_t>(at)] = count;
    if (count == 0) {
      if (s->open) leave_open(ctx, s);
      at += how.step;
      continue;
    }
    archive_entry_way way;
    way.start = how.at_last ? count - 1 : 0;
    way.going_on = how.going_on;
    way.archives_before = pictures_before(*s, at);
    way.entry_palette = entry_palette(s, at, how, carried);
    way.place = at + 1;
    way.archives = files;
    const archive_view_end end = view_pictures(ctx, s->catalogue, way);
    switch (end.how) {
      case archive_exit::stop:
        return outcome::stop;
      case archive_exit::fail:
        return outcome::fail;
      case archive_exit::forward:
        // Left from its last picture the run holds the palette the archive
        // leaves; from any other it is worked out.
        if (end.from_last) {
          std::memcpy(carried, ctx->palette, sizeof carried);
        } else {
          palette_at(s->catalogue, count - 1, way.entry_palette, carried);
        }
        how = entering{1, false, end.from_last};
        break;
      case archive_exit::back_to_last:
      case archive_exit::back_to_first:
        how = entering{-1, end.how == archive_exit::back_to_last, false};
        break;
    }
    leave_open(ctx, s);
    at += how.step;
  }
  return outcome::go_on;
}

archive_catalogue* view_in_progress(view_session* s) { return s->open ? &s->catalogue : nullptr; }
