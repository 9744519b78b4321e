#include "platform/host/caption.h"

#include <cstdio>

#include "platform/host/console.h"

void caption_archive(picture_caption* caption, const char* name, const char* ext, int pictures) {
  const console_encoding encoding = caption->shown_in;
  *caption = picture_caption{};
  caption->shown_in = encoding;
  // Each part shown as the console shows it, each cut by the 8.3 rule.
  char shown_name[9];  // 8.3: eight characters, a dot and three
  char shown_ext[5];
  name_as_shown(name, shown_name, sizeof shown_name, encoding);
  name_as_shown(ext, shown_ext, sizeof shown_ext, encoding);
  std::snprintf(caption->archive, sizeof caption->archive, "%s%s", shown_name, shown_ext);
  caption->pictures = pictures;
}

void caption_archive_place(picture_caption* caption, int place, int archives) {
  caption->archive_place = place;
  caption->archives = archives;
}

void caption_picture(picture_caption* caption, const char* file_name) {
  name_as_shown(file_name, caption->picture, sizeof caption->picture, caption->shown_in);
  ++caption->place;
  caption->saving = false;
  // A save is noted on the picture saved and on the one after it.
  if (!caption->saved_before) caption->saved[0] = 0;
  caption->saved_before = false;
}

void caption_picture_at(picture_caption* caption, const char* file_name, int place) {
  caption->saved_before = false;
  caption->place = place - 1;
  caption_picture(caption, file_name);
}

void caption_saved(picture_caption* caption, const char* out_path) {
  path_as_shown(out_path, caption->saved, sizeof caption->saved, caption->shown_in);
  caption->saving = true;
  caption->saved_before = true;
}
