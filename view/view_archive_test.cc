#include "view/view_archive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "context/texts.h"
#include "tests/picture_fixture.h"

namespace picture_test {
namespace {

class ViewArchive : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    as_viewer();
  }
};

TEST_F(ViewArchive, SavesOnlyOnS) {
  struct {
    char key;
    int bits;
    bool saved;
  } cases[] = {{'S', 8, true}, {'s', 4, true}, {'n', 8, false}, {' ', 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.key + " bits " + std::to_string(c.bits));
    const bytes source = pattern(c.bits == 4 ? 3 * 8 : 3 * 16, c.key);
    open_source(source);
    const std::string path = out("PIC.bmp");
    std::filesystem::remove(path);
    scripted_keys::play("", std::string(1, c.key));
    EXPECT_EQ(view_archive(&ctx_, catalogue_of({picture_of(c.bits, 16, 3, lead_in)})), outcome::go_on);
    EXPECT_EQ(scripted_keys::state.waits, 1) << "the save's pause does not wait";
    EXPECT_EQ(std::filesystem::exists(path), c.saved);
    if (c.saved) {
      const bytes file = read_file(path);
      const size_t offset = c.bits == 4 ? 118 : 1078;
      ASSERT_GT(file.size(), offset);
      EXPECT_EQ(bytes(file.begin() + static_cast<long>(offset), file.end()), expected_rows(c.bits, 16, 3, source));
    }
    // The save's pause shows the screen once more, its caption naming the file.
    EXPECT_EQ(scripted_keys::state.shows, c.saved ? 2 : 1);
    EXPECT_EQ(scripted_keys::state.caption.saving, c.saved);
    EXPECT_EQ(std::string(scripted_keys::state.caption.saved), c.saved ? path : "");
    EXPECT_TRUE(ctx_.settings.wait_key) << "the run still waits after the save";
  }
}

TEST_F(ViewArchive, EscapeOrTheEndOfInputAtTheWaitStopsWithoutSaving) {
  for (const char* answers : {"\x1b", ""}) {
    SCOPED_TRACE(*answers ? "[ESC]" : "input ended");
    open_source(pattern(8, 1));
    scripted_keys::play("", answers);
    EXPECT_EQ(view_archive(&ctx_, catalogue_of({picture_of(8, 4, 2, lead_in, 0), picture_of(8, 4, 2, lead_in, 1)})),
              outcome::stop);
    EXPECT_EQ(scripted_keys::state.waits, 1) << "no wait for the second picture";
    EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/out"));
  }
}

TEST_F(ViewArchive, ASaveThatCannotBeMadeFailsTheRun) {
  std::snprintf(ctx_.out_dir, sizeof ctx_.out_dir, "%s/missing\\", dir_.c_str());
  open_source(pattern(8, 1));
  scripted_keys::play("", "Sn");
  EXPECT_EQ(view_archive(&ctx_, catalogue_of({picture_of(8, 4, 2, lead_in, 0), picture_of(8, 4, 2, lead_in, 1)})),
            outcome::fail);
  EXPECT_EQ(ctx_.error.message, text_cannot_create);
  EXPECT_EQ(std::string(ctx_.error.what), dir_ + "/missing\\PIC00.bmp");
  EXPECT_STREQ(ctx_.error.reason, std::strerror(ENOENT));
  EXPECT_EQ(scripted_keys::state.waits, 1);
}

// Without waits (-k) each picture is still shown once, in its place.
TEST_F(ViewArchive, WithoutWaitsEveryPictureIsShown) {
  ctx_.settings.wait_key = false;
  open_source(pattern(8, 1));
  EXPECT_EQ(view_archive(&ctx_, catalogue_of({picture_of(8, 4, 2, lead_in, 0), picture_of(8, 4, 2, lead_in, 1)})),
            outcome::go_on);
  EXPECT_EQ(scripted_keys::state.waits, 0);
  EXPECT_EQ(scripted_keys::state.shows, 2);
  EXPECT_STREQ(scripted_keys::state.caption.picture, "PIC01.bmp");
  EXPECT_EQ(scripted_keys::state.caption.place, 2);
  EXPECT_EQ(scripted_keys::state.caption.pictures, 2);
  EXPECT_EQ(test_support::console_text, "") << "no bell without a wait";
}

}  // namespace
}  // namespace picture_test
