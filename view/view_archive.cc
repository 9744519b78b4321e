#include "view/view_archive.h"

#include <cstring>

#include "context/out_name.h"
#include "output/key_pause.h"
#include "output/picture_save.h"
#include "view/picture_show.h"

// A save that [S] asked for, and the pause at its end, which does not wait.
static pause_answer save_on_request(run_context* ctx, const archive_catalogue& catalogue, int index) {
  const catalogue_picture& picture = catalogue.pictures[static_cast<size_t>(index)];
  char name[out_name_max + 1];
  picture_name(catalogue, picture, name);
  char path[out_path_size];
  picture_path(ctx->out_dir, name, path);
  picture_image image;
  read_picture_image(catalogue, picture, &image);
  if (save_picture(ctx, image, path) == outcome::fail) return pause_answer::fail;
  caption_saved(&ctx->caption, path);
  const pause_answer after = save_pause(ctx);
  return after == pause_answer::stop || after == pause_answer::fail ? after : pause_answer::next;
}

// The picture an answer within the archive goes to from picture `at` of
// `count` (`asked`: the picture a count named, from 1); `leaves` set where it
// goes out of the archive instead.
static int target_of(pause_answer answer, int asked, int at, int count, const archive_entry_way& way,
                     archive_view_end* leaves, bool* left) {
  *left = false;
  const auto leave = [&](archive_exit how) {
    *leaves = {how, at == count - 1};
    *left = true;
    return at;
  };
  switch (answer) {
    case pause_answer::next:
      return at + 1 < count ? at + 1 : leave(archive_exit::forward);
    case pause_answer::previous:
      if (at > 0) return at - 1;
      return way.archives_before ? leave(archive_exit::back_to_last) : at;
    case pause_answer::first:
      return 0;
    case pause_answer::last:
      return count - 1;
    case pause_answer::go_to:
      // As a count past the end goes to the last picture, none goes before the first.
      return asked < 1 ? 0 : asked > count ? count - 1 : asked - 1;
    case pause_answer::next_archive:
      return leave(archive_exit::forward);
    case pause_answer::archive_start:
      if (at > 0) return 0;
      return way.archives_before ? leave(archive_exit::back_to_first) : at;
    case pause_answer::stop:
      return leave(archive_exit::stop);
    case pause_answer::save:
    case pause_answer::fail:
      break;
  }
  return leave(archive_exit::fail);
}

archive_view_end view_pictures(run_context* ctx, const archive_catalogue& catalogue, const archive_entry_way& way) {
  const int count = static_cast<int>(catalogue.pictures.size());
  caption_archive(&ctx->caption, catalogue.name, catalogue.ext, count);
  if (way.place > 0) caption_archive_place(&ctx->caption, way.place, way.archives);
  if (count == 0) return {archive_exit::forward, true};
  int drawn = no_picture_drawn;
  int at = way.start;
  if (way.going_on) {
    show_next(ctx, catalogue, at, &drawn);
  } else {
    show_reached(ctx, catalogue, at, way.entry_palette, &drawn);
  }
  for (;;) {
    int asked = 0;
    pause_answer answer = key_pause(ctx, ctx->settings.wait_key, &asked);
    if (answer == pause_answer::save) answer = save_on_request(ctx, catalogue, at);
    archive_view_end end;
    bool left;
    const int to = target_of(answer, asked, at, count, way, &end, &left);
    if (left) return end;
    if (to == at) continue;  // nowhere to go: the same picture waits again
    if (to == at + 1) {
      show_next(ctx, catalogue, to, &drawn);
    } else {
      show_reached(ctx, catalogue, to, way.entry_palette, &drawn);
    }
    at = to;
  }
}

outcome view_archive(run_context* ctx, const archive_catalogue& catalogue) {
  uint8_t entry[sizeof ctx->palette];
  std::memcpy(entry, ctx->palette, sizeof entry);
  archive_entry_way way;
  way.entry_palette = entry;
  switch (view_pictures(ctx, catalogue, way).how) {
    case archive_exit::stop:
      return outcome::stop;
    case archive_exit::fail:
      return outcome::fail;
    default:
      return outcome::go_on;
  }
}
