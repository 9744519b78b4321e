#include "platform/present/window_title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

picture_caption caption_of(const char* archive, const char* picture, int place, int pictures,
                           const char* saved = "") {
  picture_caption c;
  std::snprintf(c.archive, sizeof c.archive, "%s", archive);
  std::snprintf(c.picture, sizeof c.picture, "%s", picture);
  c.place = place;
  c.pictures = pictures;
  std::snprintf(c.saved, sizeof c.saved, "%s", saved);
  return c;
}

// The caption of a viewer run: the archive's place among the files matched.
picture_caption in_run(picture_caption c, int place, int archives) {
  caption_archive_place(&c, place, archives);
  return c;
}

std::string title_of(const picture_caption& c, size_t cap = 512) {
  char out[512];
  window_title(c, out, cap);
  return out;
}

TEST(WindowTitle, SaysWhereTheUserIs) {
  struct {
    picture_caption caption;
    const char* title;
  } cases[] = {
      {picture_caption{}, "datvista"},
      {caption_of("BG.DAT", "", 0, 184), "datvista"},  // the archive's first picture not shown yet
      {caption_of("BG.DAT", "BG0a.bmp", 11, 184), "datvista - BG.DAT - BG0a.bmp (11/184)"},
      {in_run(caption_of("BG.DAT", "BG0a.bmp", 11, 184), 1, 15), "datvista - BG.DAT (1/15) - BG0a.bmp (11/184)"},
      {in_run(caption_of("TITLE.DAT", "TITLE.bmp", 1, 1, "out/TITLE.bmp"), 15, 15),
       "datvista - TITLE.DAT (15/15) - TITLE.bmp (1/1) - saved out/TITLE.bmp"},
      {caption_of("BG.DAT", "BG0b.bmp", 12, 184, "out/BG0a.bmp"),
       "datvista - BG.DAT - BG0b.bmp (12/184) - saved out/BG0a.bmp"},
      {caption_of("title.dat", "title.bmp", 1, 1, "A:title.bmp"),
       "datvista - title.dat - title.bmp (1/1) - saved A:title.bmp"},
      // A name in another encoding (Shift-JIS katakana, a lone byte above 0x7F,
      // an overlong '/'): each byte that is no UTF-8 stands for itself as U+FFFD.
      {caption_of("\xB1.DAT", "\xB1.bmp", 1, 1, "\xC0\xAF\xE3\x81\x82/\xB1.bmp"),
       "datvista - \xEF\xBF\xBD.DAT - \xEF\xBF\xBD.bmp (1/1) - saved \xEF\xBF\xBD\xEF\xBF\xBD\xE3\x81\x82/"
       "\xEF\xBF\xBD.bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_of(c.caption), c.title);
}

TEST(WindowTitle, ALongTitleIsCutBetweenCharacters) {
  // "datvista - " is 11 bytes, then a three-byte character that does not fit in 13.
  picture_caption c = caption_of("\xE3\x81\x82.DAT", "x.bmp", 1, 1);
  EXPECT_EQ(title_of(c, 14), "datvista - ");
  EXPECT_EQ(title_of(c, 15), "datvista - \xE3\x81\x82");
}

}  // namespace
