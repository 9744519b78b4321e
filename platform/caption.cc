#include "platform/caption.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"

static picture_caption caption;

// A save is noted on the picture saved and on the one after it.
static bool saved_before = false;

void caption_archive(const char* name, const char* ext, int pictures) {
  caption = picture_caption{};
  // Each part shown as the console shows it, each cut by the 8.3 rule.
  char shown_name[9];  // 8.3: eight characters, a dot and three
  char shown_ext[5];
  name_as_shown(name, shown_name, sizeof shown_name);
  name_as_shown(ext, shown_ext, sizeof shown_ext);
  std::snprintf(caption.archive, sizeof caption.archive, "%s%s", shown_name, shown_ext);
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
  name_as_shown(file_name_of(out_path), caption.picture, sizeof caption.picture);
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
