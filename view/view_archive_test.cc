#include "view/view_archive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>

#include "context/texts.h"
#include "platform/host/key_codes.h"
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
    scripted_keys::play(&ctx_, "", std::string(1, c.key));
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
    scripted_keys::play(&ctx_, "", answers);
    EXPECT_EQ(view_archive(&ctx_, catalogue_of({picture_of(8, 4, 2, lead_in, 0), picture_of(8, 4, 2, lead_in, 1)})),
              outcome::stop);
    EXPECT_EQ(scripted_keys::state.waits, 1) << "no wait for the second picture";
    EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/out"));
  }
}

TEST_F(ViewArchive, ASaveThatCannotBeMadeFailsTheRun) {
  std::snprintf(ctx_.out_dir, sizeof ctx_.out_dir, "%s/missing\\", dir_.c_str());
  open_source(pattern(8, 1));
  scripted_keys::play(&ctx_, "", "Sn");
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

// The palette each picture was shown in, by place, as the run held it.
struct shown_at {
  int place;
  std::vector<uint8_t> palette;
};
std::vector<shown_at> shows;
const run_context* watched = nullptr;
void note_show() {
  const uint8_t* p = watched->palette;
  shows.push_back({scripted_keys::state.caption.place, std::vector<uint8_t>(p, p + 1024)});
}

// Tables of both sizes, a picture that reuses the table before, a TIM's later
// table that recolours: reached back or by a jump, each picture is shown at
// its place in the palette a forward run gives it (16-colour tables leave
// entries 16-255 as the 256-colour table before set them).
TEST_F(ViewArchive, KeysMoveWithinTheArchiveAndEachPictureHasItsForwardPalette) {
  open_source(pattern(4096, 3));
  std::vector<catalogue_picture> pictures = {
      picture_of(8, 4, 2, lead_in + 2000, 0, lead_in),        // 256 colours
      picture_of(8, 4, 2, lead_in + 2008, 1, lead_in),        // the same table, not loaded again
      picture_of(4, 4, 2, lead_in + 2016, 2, lead_in + 512),  // 16 colours
      picture_of(4, 4, 2, lead_in + 2016, 3, lead_in + 544),  // the same pixels, recoloured
      picture_of(8, 4, 2, lead_in + 2024, 4, lead_in + 600),  // 256 colours
      picture_of(4, 4, 2, lead_in + 2032, 5, lead_in + 1200), // 16 colours
  };
  pictures[1].loads_table = false;
  pictures[3].draws = false;
  const archive_catalogue catalogue = catalogue_of(pictures);
  watched = &ctx_;
  const std::vector<uint8_t> entry(ctx_.palette, ctx_.palette + 1024);

  // Forward, without waits: the palette of each place.
  ctx_.settings.wait_key = false;
  shows.clear();
  scripted_keys::play(&ctx_, "", "");
  scripted_keys::state.on_show = note_show;
  ASSERT_EQ(view_archive(&ctx_, catalogue), outcome::go_on);
  ASSERT_EQ(shows.size(), 6u);
  std::vector<std::vector<uint8_t>> forward;
  for (const shown_at& s : shows) forward.push_back(s.palette);
  EXPECT_NE(forward[2], forward[3]);
  EXPECT_TRUE(std::equal(forward[5].begin() + 64, forward[5].end(), forward[4].begin() + 64))
      << "entries 16-255 of the 256-colour table before";

  // Back, jumps, a move back at the first picture that stays, Page Down out.
  std::memcpy(ctx_.palette, entry.data(), entry.size());
  ctx_.settings.wait_key = true;
  shows.clear();
  scripted_keys::play_codes(&ctx_, {},
                            {key_end, key_left, key_up, key_home, key_right, key_backspace, key_left, key_end,
                             key_page_up, key_page_down});
  scripted_keys::state.on_show = note_show;
  EXPECT_EQ(view_archive(&ctx_, catalogue), outcome::go_on);
  std::vector<int> places;
  for (const shown_at& s : shows) places.push_back(s.place);
  EXPECT_EQ(places, (std::vector<int>{1, 6, 5, 4, 1, 2, 1, 1, 6, 1}));
  for (size_t i = 0; i < shows.size(); ++i) {
    SCOPED_TRACE("show " + std::to_string(i));
    EXPECT_EQ(shows[i].palette, forward[static_cast<size_t>(shows[i].place - 1)]);
  }
  EXPECT_EQ(scripted_keys::state.caption.pictures, 6);
}

// [q] ends the run at a wait as [ESC] does.
TEST_F(ViewArchive, QStops) {
  open_source(pattern(8, 1));
  scripted_keys::play(&ctx_, "", "nq");
  EXPECT_EQ(view_archive(&ctx_, catalogue_of({picture_of(8, 4, 2, lead_in, 0), picture_of(8, 4, 2, lead_in, 1),
                                              picture_of(8, 4, 2, lead_in, 2)})),
            outcome::stop);
  EXPECT_EQ(scripted_keys::state.waits, 2);
}

}  // namespace
}  // namespace picture_test
