#include "view/view_archive.h"

#include "context/out_name.h"
#include "output/key_pause.h"
#include "output/picture_save.h"
#include "output/picture_table.h"
#include "view/draw_picture.h"

static outcome after_pause(pause_answer answer) {
  if (answer == pause_answer::stop) return outcome::stop;
  return answer == pause_answer::fail ? outcome::fail : outcome::go_on;
}

// A save that [S] asked for, and the pause at its end, which does not wait.
static outcome save_on_request(run_context* ctx, FILE* stream, const catalogue_picture& picture, const char* name) {
  char path[out_path_size];
  picture_path(ctx->out_dir, name, path);
  if (save_picture(ctx, stream, picture, path) == outcome::fail) return outcome::fail;
  caption_saved(&ctx->caption, path);
  return after_pause(key_pause(ctx, false));
}

outcome view_archive(run_context* ctx, const archive_catalogue& catalogue) {
  caption_archive(&ctx->caption, catalogue.name, catalogue.ext, static_cast<int>(catalogue.pictures.size()));
  for (const catalogue_picture& picture : catalogue.pictures) {
    if (picture.loads_table) load_picture_table(ctx, catalogue.stream, picture);
    char name[out_name_max + 1];
    picture_name(catalogue, picture, name);
    caption_picture(&ctx->caption, name);
    // A TIM's later tables recolour the pixels already on the screen.
    if (picture.draws) draw_picture(ctx, catalogue.stream, picture);
    const pause_answer answer = key_pause(ctx, ctx->settings.wait_key);
    const outcome next = answer == pause_answer::save ? save_on_request(ctx, catalogue.stream, picture, name)
                                                      : after_pause(answer);
    if (next != outcome::go_on) return next;
  }
  return outcome::go_on;
}
