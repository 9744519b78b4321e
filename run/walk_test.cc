#include "run/walk.h"


#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/layout_table.h"
#include "context/out_name.h"
#include "context/texts.h"
#include "list/list_archive.h"
#include "platform/host/console.h"
#include "run/quit.h"
#include "stderr_capture.h"
#include "test_support.h"
#include "tests/run_state.h"
#include "tests/scratch_folder.h"
#include "tools/gen/generator.h"

namespace {

struct layout_case {
  const char* name;
  const archive_layout* expected;
};

TEST(FindLayout, ChoosesByBaseNameWithoutRegardToCase) {
  const layout_case cases[] = {
      {"bg", &layout_bg},           {"BG", &layout_bg},
      {"Hito", &layout_hito},       {"ITEM", &layout_item},
      {"config", &layout_single},   {"JUKE", &layout_single},
      {"slot", &layout_single},     {"Title", &layout_single},
      {"BJ", &layout_pair},         {"joker", &layout_pair},
      {"MEMO", &layout_memo},       {"PLYCHG", &layout_plychg},
      {"SAVELOAD", &layout_saveload}, {"SLIDE1", &layout_slide1},
      {"SUIRI", &layout_suiri},     {"TEL", &layout_tel},
      {"FOO", nullptr},             {"", nullptr},
      {"B", nullptr},               {"BGX", nullptr},
      {"TE", nullptr},              {"SLIDE", nullptr},
  };
  for (const layout_case& c : cases) {
    EXPECT_EQ(find_layout(c.name), c.expected) << c.name;
  }
  EXPECT_EQ(layout_name_count, 15) << "every base name above, once";
}

// What a consumer was handed, and what it answers.
struct handed {
  std::string path, name, ext;
  std::vector<std::string> pictures;
};
class noting_consumer final : public archive_consumer {
 public:
  std::vector<handed> seen;
  outcome answer = outcome::go_on;
  outcome consume(run_context* ctx, const archive_catalogue& c) override {
    handed h{c.path, c.name, c.ext, {}};
    for (const catalogue_picture& p : c.pictures) {
      char name[out_name_max + 1];
      picture_name(c, p, name);
      h.pictures.push_back(name);
    }
    seen.push_back(h);
    if (answer == outcome::fail) fail_with(&ctx->error, text_cannot_write, "OUT\\X.bmp", "No space left on device");
    return answer;
  }
};

// The listing as --list walks.
class listing_consumer final : public archive_consumer {
 public:
  outcome consume(run_context* ctx, const archive_catalogue& c) override { return list_archive(ctx, c); }
  void unsupported(run_context* ctx, const archive_catalogue& c) override {
    list_file_state(ctx, c.name, c.ext, c.path, "unsupported");
  }
  void not_opened(run_context* ctx, const char* path, const char* why) override {
    path_parts parts;
    if (!split_path(path, &parts)) parts = path_parts{};
    list_file_state(ctx, parts.name, parts.ext, path, ("cannot be opened: " + std::string(why)).c_str());
  }
  bool listing() const override { return true; }
};

// A scratch folder of archives, the console caught, a fresh run context.
class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_context();
    catch_console(test_support::capture_console);
    test_support::console_text.clear();
    dir_ = make_scratch_folder("walk_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    catch_console(nullptr);
    std::filesystem::remove_all(dir_);
  }
  void fresh_context() {
    ctx_ = run_context{};
    ctx_.io = test_services();
  }
  // Writes file `name` (below the scratch folder) holding `bytes`.
  void put(const std::string& name, const std::vector<uint8_t>& bytes = {}) {
    const std::filesystem::path path = dir_ + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Writes the generated archive `archive` as file `name`; its pictures.
  gen_archive put_generated(const std::string& name, const char* archive) {
    gen_archive made;
    EXPECT_TRUE(gen_build_archive(archive, gen_default_seed, made));
    put(name, made.bytes);
    return made;
  }
  // Walks `pattern`; the status the run ended with, or -1 when the walk
  // returned. What standard error got in `told`.
  int walk(const std::string& pattern, archive_consumer& consumer, std::string* told = nullptr) {
    stderr_capture caught;
    archive_catalogue in_progress;
    const outcome how = walk_archives(&ctx_, pattern.c_str(), consumer, &in_progress);
    const int status = how == outcome::go_on ? -1 : end_run(&ctx_, how, in_progress.stream ? &in_progress : nullptr);
    if (told) *told = caught.text();
    return status;
  }
  std::string dir_;
  run_context ctx_;
  noting_consumer noting;
  listing_consumer lister;
};

// Unsupported archives are never opened: empty files will do.
TEST_F(WalkTest, UnsupportedArchiveLineTabsToColumnSixteen) {
  const std::string message = text_unsupported;
  const struct {
    const char* file;     // below the scratch folder
    const char* pattern;  // after the scratch folder
    const char* line;
  } cases[] = {
      {"FOO.DAT", "/FOO.DAT", "FOO.DAT\t"},
      {"ABC.DAT", "/ABC.DAT", "ABC.DAT\t"},                               // 7 characters: two tabs
      {"ABCD.DAT", "/ABCD.DAT", "ABCD.DAT"},                              // 8 characters: one tab
      {"dir/sub/LONGNAMEXX.DATA", "\\dir\\sub/LONGNAMEXX.DATA", "LONGNAME.DAT"},  // as the split cuts it
      {".DAT", "/.DAT", ".DAT\t"},
      {"X", "/X", "X\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file);
    test_support::console_text.clear();
    EXPECT_EQ(walk(dir_ + c.pattern, noting), -1);
    EXPECT_EQ(test_support::console_text, std::string(c.line) + message + "\n");
  }
  EXPECT_TRUE(noting.seen.empty());
}

TEST_F(WalkTest, HandsEachArchiveItsPathAndItsNameAsTheSplitCutsIt) {
  const gen_archive made = put_generated("GAME/SAVELOADX.DATA", "SAVELOAD");
  EXPECT_EQ(walk(dir_ + "\\GAME\\SAVELOADX.DATA", noting), -1);
  ASSERT_EQ(noting.seen.size(), 1u);
  EXPECT_EQ(noting.seen[0].path, dir_ + "\\GAME\\SAVELOADX.DATA");
  EXPECT_EQ(noting.seen[0].name, "SAVELOAD");
  EXPECT_EQ(noting.seen[0].ext, ".DAT");
  ASSERT_EQ(noting.seen[0].pictures.size(), made.pictures.size());
  EXPECT_EQ(noting.seen[0].pictures[0], "SAVELO00.bmp") << "the first six characters of the cut name";
  EXPECT_EQ(test_support::console_text, "SAVELOAD.DAT\n");
}

TEST_F(WalkTest, WalksMatchesInByteOrderUnderThePatternsDirectory) {
  for (const char* name : {"zz.dat", "FOO.DAT", "ABCD.DAT", "note.txt"}) put(name);
  put_generated("CONFIG.DAT", "CONFIG");
  EXPECT_EQ(walk(dir_ + "\\*.DAT", noting), -1);
  const std::string message = text_unsupported;
  EXPECT_EQ(test_support::console_text,
            "ABCD.DAT" + message + "\nCONFIG.DAT\nFOO.DAT\t" + message + "\nzz.dat\t" + message + "\n");
  ASSERT_EQ(noting.seen.size(), 1u);
  EXPECT_EQ(noting.seen[0].path, dir_ + "\\CONFIG.DAT");
  EXPECT_EQ(noting.seen[0].pictures, std::vector<std::string>{"CONFIG.bmp"});

  test_support::console_text.clear();
  const std::string nothing = dir_ + "/*.BAK";
  std::string told;
  EXPECT_EQ(walk(nothing, noting, &told), -1);
  EXPECT_EQ(test_support::console_text, "");
  EXPECT_EQ(told, "datvista: " + nothing + ": no matching file\n");
}

// The damage line follows the archive's console line (both streams to one
// file keep that order), once per damaged archive.
TEST_F(WalkTest, DamageIsToldOnceTheArchivesLineIsEnded) {
  put("ITEM.DAT", std::vector<uint8_t>(100, 0));
  put_generated("JUKE.DAT", "JUKE");
  catch_console(test_support::console_to_stderr);
  const std::string damage =
      "datvista: " + dir_ + "/ITEM.DAT: cut short (100 of 88,704 bytes): 1 picture partly black, 27 pictures black\n";
  std::string told;
  EXPECT_EQ(walk(dir_ + "/*.DAT", noting, &told), -1);
  EXPECT_EQ(told, "ITEM.DAT\n" + damage + "JUKE.DAT\n");
  EXPECT_TRUE(ctx_.damage_told);

  fresh_context();
  EXPECT_EQ(walk(dir_ + "/*.DAT", lister, &told), -1);
  EXPECT_EQ(told.find("ITEM.DAT\tITEM00.bmp\t112\t56\t4\t16\t0x20\t0x0\tcut short (100 of 3168 bytes)\t" + dir_ +
                      "/ITEM.DAT\n"),
            0u)
      << told;
  EXPECT_NE(told.find("\n" + damage + "JUKE.DAT\tJUKE00.bmp"), std::string::npos) << "told after the archive's lines";
  EXPECT_TRUE(ctx_.damage_told);
}

// The listing: no console line per archive, every picture's line, a file no
// layout reads as unsupported, each with its path as the walk found it.
TEST_F(WalkTest, TheListingGivesALinePerPicture) {
  const gen_archive made = put_generated("JUKE.DAT", "JUKE");
  put("README.DAT");
  EXPECT_EQ(walk(dir_ + "/*.DAT", lister), -1);
  std::string expected;
  for (const gen_picture& p : made.pictures) {
    char line[256];
    std::snprintf(line, sizeof line, "JUKE.DAT\t%s\t%d\t%d\t%d\t%d\t0x%zx\t0x%zx\tok\t", p.name.c_str(), p.width,
                  p.height, p.bits, p.bits == 4 ? 16 : 256, p.pixels, p.clut);
    expected += line + dir_ + "/JUKE.DAT\n";
  }
  EXPECT_EQ(made.pictures.size(), 3u);
  EXPECT_EQ(test_support::console_text, expected + "README.DAT\t\t\t\t\t\t\t\tunsupported\t" + dir_ + "/README.DAT\n");
}

// A consumer that stops or fails ends the run at that archive; the later
// ones are not read.
TEST_F(WalkTest, AConsumerThatStopsOrFailsEndsTheRunThere) {
  put_generated("CONFIG.DAT", "CONFIG");
  put_generated("JUKE.DAT", "JUKE");
  const struct {
    outcome how;
    int status;
    std::string said, told;
  } cases[] = {
      {outcome::stop, exit_normal, "CONFIG.DAT" + std::string(text_aborted) + "\n", ""},
      {outcome::fail, exit_error, "CONFIG.DAT" + std::string(text_cannot_write) + "\n",
       "datvista: OUT/X.bmp: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    fresh_context();
    noting.seen.clear();
    test_support::console_text.clear();
    noting.answer = c.how;
    std::string told;
    EXPECT_EQ(walk(dir_ + "/*.DAT", noting, &told), c.status);
    EXPECT_EQ(noting.seen.size(), 1u);
    EXPECT_EQ(test_support::console_text, c.said);
    EXPECT_EQ(told, c.told);
  }
}

TEST_F(WalkTest, APatternTooLongForTheHostEndsTheRun) {
  const std::string pattern = dir_ + "/" + std::string(host_path_max, 'x') + ".DAT";
  for (bool listing : {false, true}) {
    SCOPED_TRACE(listing ? "listing" : "converting");
    fresh_context();
    test_support::console_text.clear();
    std::string told;
    EXPECT_EQ(walk(pattern, listing ? static_cast<archive_consumer&>(lister) : noting, &told), exit_error);
    EXPECT_EQ(told, "datvista: " + pattern + ": File name too long\n");
    if (listing) {
      EXPECT_EQ(test_support::console_text.find(text_path_too_long), std::string::npos) << "the listing alone";
    } else {
      EXPECT_EQ(test_support::console_text, std::string(text_path_too_long) + "\n");
    }
  }
}

}  // namespace
