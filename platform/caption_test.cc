#include "platform/caption.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string said() {
  const picture_caption& c = caption_now();
  std::string s = std::string(c.archive) + " " + c.picture + " " + std::to_string(c.place) + "/" +
                  std::to_string(c.pictures);
  if (c.saving) s += " saving";
  if (c.saved[0]) s += " saved " + std::string(c.saved);
  return s;
}

TEST(Caption, PlacesPicturesAndNotesASaveOnItsPictureAndTheNext) {
  caption_archive("BG", ".DAT", 184);
  caption_picture("out\\BG00.bmp");
  EXPECT_EQ(said(), "BG.DAT BG00.bmp 1/184");
  caption_saved("out\\BG00.bmp");
  EXPECT_EQ(said(), "BG.DAT BG00.bmp 1/184 saving saved out/BG00.bmp");
  caption_picture("out\\BG01.bmp");
  EXPECT_EQ(said(), "BG.DAT BG01.bmp 2/184 saved out/BG00.bmp");
  caption_picture("out\\BG02.bmp");
  EXPECT_EQ(said(), "BG.DAT BG02.bmp 3/184");

  // A drive keeps its form; a new archive starts from nothing.
  caption_saved("A:BG02.bmp");
  caption_archive("title", ".dat", 1);
  caption_picture("A:title.bmp");
  EXPECT_EQ(said(), "title.dat title.bmp 1/1");
}

TEST(Caption, KeepsNamesAsTheyAreShown) {
  caption_archive("TITLE", ".\x1b[2", 1);
  caption_picture("out\\TI\tLE.bmp");
  EXPECT_EQ(said(), "TITLE.?[2 TI?LE.bmp 1/1");
  caption_archive("TITLE", ".DA\xC3", 1);
  EXPECT_STREQ(caption_now().archive, "TITLE.DA") << "a character the cut split";
}

}  // namespace
