#include "convert/convert_archive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "context/texts.h"
#include "tests/picture_fixture.h"

namespace picture_test {
namespace {

using ConvertArchive = PictureTest;

TEST_F(ConvertArchive, WritesEveryPictureWithoutWaiting) {
  open_source(pattern(2 * 8 + 2 * 4, 3));
  const archive_catalogue c = catalogue_of({picture_of(8, 8, 2, lead_in, 0), picture_of(4, 8, 2, lead_in + 16, 1)});
  EXPECT_EQ(convert_archive(&ctx_, c), outcome::go_on);
  EXPECT_EQ(read_file(out("PIC00.bmp")).size(), 1078u + 32u);
  EXPECT_EQ(read_file(out("PIC01.bmp")).size(), 118u + 16u);
  EXPECT_EQ(scripted_keys::state.waits, 0);
  EXPECT_EQ(scripted_keys::state.shows, 0);
  EXPECT_EQ(test_support::console_text, "") << "no bell, no text";
  EXPECT_STREQ(ctx_.caption.archive, "PIC.DAT");
  EXPECT_EQ(ctx_.caption.pictures, 2);
  EXPECT_EQ(ctx_.caption.place, 2);
  EXPECT_STREQ(ctx_.caption.picture, "PIC01.bmp");
}

// A picture that loads its table takes it into the run's palette; one that
// does not (HITO's second picture) keeps the table loaded before it, which
// is the table the catalogue says it is shown in, and is written in it.
TEST_F(ConvertArchive, APictureThatLoadsNoTableKeepsTheOneBefore) {
  bytes file(32, 0);
  for (int i = 0; i < 16; ++i) file[2 * i] = static_cast<uint8_t>(i + 1);  // red 1 to 16
  const bytes pixels = pattern(2 * 4, 7);
  file.insert(file.end(), pixels.begin(), pixels.end());
  open_source(file, {}, {});
  catalogue_picture first = picture_of(4, 8, 2, 32, 0, 0);
  catalogue_picture second = picture_of(4, 8, 2, 32, 1, 0);
  second.loads_table = false;
  uint8_t before[256 * 4];
  std::memcpy(before, ctx_.palette, sizeof before);
  ASSERT_EQ(convert_archive(&ctx_, catalogue_of({first, second})), outcome::go_on);
  const bytes a = read_file(out("PIC00.bmp"));
  const bytes b = read_file(out("PIC01.bmp"));
  ASSERT_EQ(a.size(), 118u + 16u);
  ASSERT_EQ(b.size(), a.size());
  EXPECT_EQ(a, b) << "the same pixels in the same colours";
  EXPECT_NE(std::memcmp(a.data() + 54, before, 64), 0) << "the table was read";
  EXPECT_EQ(0, std::memcmp(a.data() + 54, ctx_.palette, 64));
  EXPECT_EQ(0, std::memcmp(ctx_.palette + 64, before + 64, sizeof before - 64)) << "entries 16-255 as they were";
}

TEST_F(ConvertArchive, EscapeTypedMeanwhileStopsAfterThePicture) {
  scripted_keys::play(&ctx_, "\x1b", "");
  open_source(pattern(2 * 8 * 2, 1));
  EXPECT_EQ(convert_archive(&ctx_, catalogue_of({picture_of(8, 8, 2, lead_in, 0), picture_of(8, 8, 2, lead_in, 1)})),
            outcome::stop);
  EXPECT_TRUE(std::filesystem::exists(out("PIC00.bmp")));
  EXPECT_FALSE(std::filesystem::exists(out("PIC01.bmp")));
  EXPECT_EQ(scripted_keys::state.waits, 0);
}

TEST_F(ConvertArchive, AFailedSaveEndsTheArchiveThere) {
  std::snprintf(ctx_.out_dir, sizeof ctx_.out_dir, "%s/missing\\", dir_.c_str());
  open_source(pattern(2 * 8 * 2, 1));
  EXPECT_EQ(convert_archive(&ctx_, catalogue_of({picture_of(8, 8, 2, lead_in, 0), picture_of(8, 8, 2, lead_in, 1)})),
            outcome::fail);
  EXPECT_EQ(ctx_.error.message, text_cannot_create);
  EXPECT_EQ(std::string(ctx_.error.what), dir_ + "/missing\\PIC00.bmp") << "the first picture's path";
  EXPECT_STREQ(ctx_.error.reason, std::strerror(ENOENT));
  EXPECT_STREQ(ctx_.caption.picture, "PIC00.bmp");
}

}  // namespace
}  // namespace picture_test
