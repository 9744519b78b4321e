#include "platform/caption.h"

#include <cstdio>

void caption_archive(picture_caption* caption, const char* name, const char* ext, int pictures) {
  *caption = picture_caption{};
  std::snprintf(caption->archive, sizeof caption->archive, "%s%s", name, ext);
  caption->pictures = pictures;
}

void caption_picture(picture_caption* caption, const char* file_name) {
  std::snprintf(caption->picture, sizeof caption->picture, "%s", file_name);
  ++caption->place;
  caption->saving = false;
  // A save is noted on the picture saved and on the one after it.
  if (!caption->saved_before) caption->saved[0] = 0;
  caption->saved_before = false;
}

void caption_saved(picture_caption* caption, const char* out_path) {
  path_as_shown(out_path, caption->saved, sizeof caption->saved);
  caption->saving = true;
  caption->saved_before = true;
}
