#include "platform/caption.h"

#include <cstdio>
#include <cstring>

static picture_caption caption;

// A save is noted on the picture saved and on the one after it.
static bool saved_before = false;

void caption_archive(const char* name, const char* ext, int pictures) {
  caption = picture_caption{};
  std::snprintf(caption.archive, sizeof caption.archive, "%s%s", name, ext);
  caption.pictures = pictures;
  saved_before = false;
}

// The file name behind a DOS-form path's last "\" (or its drive).
static const char* file_name_of(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  if (slash) return slash + 1;
  return names_drive(path) ? path + 2 : path;
}

void caption_picture(const char* out_path) {
  std::snprintf(caption.picture, sizeof caption.picture, "%s", file_name_of(out_path));
  ++caption.place;
  caption.saving = false;
  if (!saved_before) caption.saved[0] = 0;
  saved_before = false;
}

void caption_saved(const char* out_path) {
  path_as_shown(out_path, caption.saved, sizeof caption.saved);
  caption.saving = true;
  saved_before = true;
}

const picture_caption& caption_now() { return caption; }

void caption_reset() {
  caption = picture_caption{};
  saved_before = false;
}
