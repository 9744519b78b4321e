#include "platform/present/window_title.h"

#include <cstdio>
#include <cstring>

static const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at `s` (at most `left`
// bytes), 0 where none starts there.
static size_t sequence_length(const unsigned char* s, size_t left) {
  if (s[0] < 0x80) return 1;
  size_t length = s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : 2;
  if (s[0] < 0xC2 || s[0] > 0xF4 || left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
  }
  // No overlong form, no surrogate, nothing past U+10FFFF.
  if (s[0] == 0xE0 && s[1] < 0xA0) return 0;
  if (s[0] == 0xED && s[1] > 0x9F) return 0;
  if (s[0] == 0xF0 && s[1] < 0x90) return 0;
  if (s[0] == 0xF4 && s[1] > 0x8F) return 0;
  return length;
}

// Copies `text` into `out` as well-formed UTF-8, never cutting a character.
static void copy_as_utf8(const char* text, char* out, size_t cap) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t left = std::strlen(text);
  size_t used = 0;
  while (left > 0) {
    size_t length = sequence_length(s, left);
    const char* piece = length ? reinterpret_cast<const char*>(s) : replacement;
    size_t piece_length = length ? length : sizeof replacement - 1;
    if (used + piece_length + 1 > cap) break;
    std::memcpy(out + used, piece, piece_length);
    used += piece_length;
    s += length ? length : 1;
    left -= length ? length : 1;
  }
  out[used] = 0;
}

void window_title(const picture_caption& caption, char* out, size_t cap) {
  if (cap == 0) return;
  if (!caption.archive[0] || caption.place == 0) {
    std::snprintf(out, cap, "datvista");
    return;
  }
  char raw[sizeof caption.archive + sizeof caption.picture + sizeof caption.saved + 96];
  int length = std::snprintf(raw, sizeof raw, "datvista - %s", caption.archive);
  if (caption.archive_place > 0)
    length += std::snprintf(raw + length, sizeof raw - length, " (%d/%d)", caption.archive_place, caption.archives);
  length += std::snprintf(raw + length, sizeof raw - length, " - %s (%d/%d)", caption.picture, caption.place,
                          caption.pictures);
  if (caption.saved[0]) std::snprintf(raw + length, sizeof raw - length, " - saved %s", caption.saved);
  copy_as_utf8(raw, out, cap);
}
