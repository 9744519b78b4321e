#include "view/view_session.h"


#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "context/texts.h"
#include "platform/host/console.h"
#include "platform/host/key_codes.h"
#include "scripted_keys.h"
#include "stderr_capture.h"
#include "test_support.h"
#include "tests/run_setup.h"
#include "tests/scratch_folder.h"
#include "tools/gen/generator.h"

namespace {

// Where each pause was, as its caption names it.
std::vector<std::string> places;
void note_place() {
  const picture_caption& c = scripted_keys::state.caption;
  places.push_back(std::string(c.picture) + " " + std::to_string(c.place) + "/" + std::to_string(c.pictures));
}

// A scratch folder of CONFIG.DAT (one picture), README.DAT (no layout reads
// it) and ITEM.DAT cut short (28 pictures, damaged), a viewer run's context,
// the console and standard error caught in order.
class ViewSession : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_folder("session_");
    ASSERT_FALSE(dir_.empty());
    start_converter_run(&ctx_, dir_.c_str());
    ctx_.settings.convert_only = false;
    ctx_.settings.wait_key = true;
    test_io().out.set_encoding(console_encoding::utf8);
    catch_console(test_support::console_to_stderr);
    gen_archive config, item;
    ASSERT_TRUE(gen_build_archive("CONFIG", gen_default_seed, config));
    ASSERT_TRUE(gen_build_archive("ITEM", gen_default_seed, item));
    item.bytes.resize(3168 + 100);  // the first record whole, a little of the second
    put("CONFIG.DAT", config.bytes);
    put("README.DAT", {});
    put("ITEM.DAT", item.bytes);
    for (const char* name : {"CONFIG.DAT", "README.DAT", "ITEM.DAT"}) paths_.push_back(dir_ + "/" + name);
    places.clear();
  }
  void TearDown() override {
    if (archive_catalogue* open = view_in_progress(&session_)) catalogue_close(open);
    run_state_reset();
    std::filesystem::remove_all(dir_);
  }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Views the three files with `keys` answering the waits; what the console
  // and standard error got, in order.
  outcome view(const std::vector<int>& keys, std::string* said) {
    scripted_keys::play_codes(&ctx_, {}, keys);
    scripted_keys::state.on_show = note_place;
    stderr_capture caught;
    const outcome how = view_archives(&ctx_, paths_, &session_);
    *said = caught.text();
    return how;
  }
  std::string dir_;
  std::vector<std::string> paths_;
  run_context ctx_;
  view_session session_;
};

TEST_F(ViewSession, MovesAmongArchivesEnteringEachAgainAsTheWalkDoes) {
  std::string said;
  const outcome how = view({key_right, key_left, key_left, key_page_down, key_end, key_page_up, key_page_up,
                            key_escape}, &said);
  EXPECT_EQ(how, outcome::stop);
  EXPECT_EQ(places, (std::vector<std::string>{"CONFIG.bmp 1/1", "ITEM00.bmp 1/28", "CONFIG.bmp 1/1",
                                              "CONFIG.bmp 1/1", "ITEM00.bmp 1/28", "ITEM1b.bmp 28/28",
                                              "ITEM00.bmp 1/28", "CONFIG.bmp 1/1"}))
      << "a move back at the run's first picture stays there";
  const std::string readme = std::string("README.DAT") + text_unsupported + "\n";
  const std::string damage = "datvista: " + dir_ +
                             "/ITEM.DAT: cut short (3,268 of 88,704 bytes): 1 picture partly black, "
                             "26 pictures black\n";
  EXPECT_EQ(said, "CONFIG.DAT\a\n" + readme + "ITEM.DAT\a\n" + damage + readme + "CONFIG.DAT\a\a\n" + readme +
                      "ITEM.DAT\a\a\a\n" + damage + readme + "CONFIG.DAT\a");
  ASSERT_NE(view_in_progress(&session_), nullptr) << "the archive the run stopped in, for its end";
  EXPECT_STREQ(view_in_progress(&session_)->name, "CONFIG");
  EXPECT_TRUE(ctx_.damage_told);
}

// Past the last file, by the next picture or Page Down, the session ends as
// the walk does, nothing left open.
TEST_F(ViewSession, GoingOnPastTheLastArchiveEndsTheRun) {
  for (int last_key : {static_cast<int>(' '), key_page_down}) {
    SCOPED_TRACE(last_key);
    std::string said;
    places.clear();
    EXPECT_EQ(view({key_right, key_end, last_key}, &said), outcome::go_on);
    EXPECT_EQ(places.back(), "ITEM1b.bmp 28/28");
    EXPECT_EQ(view_in_progress(&session_), nullptr);
  }
}

// An archive that cannot be opened when it is entered again fails the run,
// nothing open.
std::string removed_at_second_pause;
TEST_F(ViewSession, AnArchiveGoneWhenEnteredAgainFailsTheRun) {
  removed_at_second_pause = dir_ + "/CONFIG.DAT";
  scripted_keys::play_codes(&ctx_, {}, {key_right, key_page_up});
  scripted_keys::state.on_show = [] {
    note_place();
    if (places.size() == 2) std::remove(removed_at_second_pause.c_str());
  };
  stderr_capture caught;
  EXPECT_EQ(view_archives(&ctx_, paths_, &session_), outcome::fail);
  EXPECT_EQ(ctx_.error.message, text_cannot_open_input);
  EXPECT_EQ(std::string(ctx_.error.what), removed_at_second_pause);
  EXPECT_EQ(view_in_progress(&session_), nullptr);
}

}  // namespace
