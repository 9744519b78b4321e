#include "platform/host/caption.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string said(const picture_caption& c) {
  std::string s = std::string(c.archive) + " " + c.picture + " " + std::to_string(c.place) + "/" +
                  std::to_string(c.pictures);
  if (c.saving) s += " saving";
  if (c.saved[0]) s += " saved " + std::string(c.saved);
  return s;
}

TEST(Caption, PlacesPicturesAndNotesASaveOnItsPictureAndTheNext) {
  picture_caption c;
  caption_archive(&c, "BG", ".DAT", 184);
  caption_picture(&c, "BG00.bmp");
  EXPECT_EQ(said(c), "BG.DAT BG00.bmp 1/184");
  caption_saved(&c, "out\\BG00.bmp");
  EXPECT_EQ(said(c), "BG.DAT BG00.bmp 1/184 saving saved out/BG00.bmp");
  caption_picture(&c, "BG01.bmp");
  EXPECT_EQ(said(c), "BG.DAT BG01.bmp 2/184 saved out/BG00.bmp");
  caption_picture(&c, "BG02.bmp");
  EXPECT_EQ(said(c), "BG.DAT BG02.bmp 3/184");

  // A drive keeps its form; a new archive starts from nothing.
  caption_saved(&c, "A:BG02.bmp");
  caption_archive(&c, "title", ".dat", 1);
  caption_picture(&c, "title.bmp");
  EXPECT_EQ(said(c), "title.dat title.bmp 1/1");
}

TEST(Caption, APictureReachedByAJumpTakesItsPlaceWithoutASave) {
  picture_caption c;
  caption_archive(&c, "BG", ".DAT", 184);
  caption_picture(&c, "BG00.bmp");
  caption_saved(&c, "out\\BG00.bmp");
  caption_picture_at(&c, "BGb7.bmp", 184);
  EXPECT_EQ(said(c), "BG.DAT BGb7.bmp 184/184");
  caption_picture(&c, "BGb8.bmp");
  EXPECT_EQ(said(c), "BG.DAT BGb8.bmp 185/184") << "the next picture goes on from the place reached";
}

TEST(Caption, KeepsNamesAsTheyAreShown) {
  picture_caption c;
  caption_archive(&c, "TITLE", ".\x1b[2", 1);
  caption_picture(&c, "TI\tLE.bmp");
  EXPECT_EQ(said(c), "TITLE.?[2 TI?LE.bmp 1/1");
  caption_archive(&c, "TITLE", ".DA\xC3", 1);
  EXPECT_STREQ(c.archive, "TITLE.DA") << "a character the cut split";
}

}  // namespace
