/*
 * Checks the generator against the program's layout table and against its own plans. Most tests
 * build archives in memory with gen_build_archive and read the bytes back through word_at, long_at
 * and index_at, which decode them independently of the writing code. The last two go through
 * gen_write_set and look at error messages and at files in a temporary folder.
 */
#include "tools/gen/generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/layout_table.h"
#include "tools/gen/gen_archives.h"

namespace {

// Little-endian. The offset is not checked, so callers must keep `at` + 1 inside the archive.
uint16_t word_at(const gen_archive& a, size_t at) {
  return static_cast<uint16_t>(a.bytes[at] | a.bytes[at + 1] << 8);
}

TEST(Generator, RawArchivesHaveTheirExactLayoutSizes) {
  struct {
    // The three spellings differ on purpose: base name, lower case with extension, and mixed case
    // must all find their archive.
    const char* name;
    size_t size;
    size_t pictures;
  } cases[] = {{"BG", 17051648, 184}, {"hito.dat", 30950400, 780}, {"Item", 88704, 28}};
  for (const auto& c : cases) {
    gen_archive a;
    ASSERT_TRUE(gen_build_archive(c.name, gen_default_seed, a)) << c.name;
    EXPECT_EQ(a.bytes.size(), c.size) << c.name;
    EXPECT_EQ(a.pictures.size(), c.pictures) << c.name;
  }
}

// The generator states each archive's layout in its own words; they must be
// the program's: an archive for every base name of the program's table (and
// no other), of the kind, records, depth, sizes and offsets its layout reads.
TEST(Generator, WritesAnArchiveForEveryNameOfTheLayoutTable) {
  // The loop below only proves that each table name has an archive; comparing the counts is what
  // catches an archive the table does not know.
  ASSERT_EQ(gen_archive_defs().size(), static_cast<size_t>(layout_name_count));
  for (int i = 0; i < layout_name_count; ++i) {
    const layout_name& row = layout_names[i];
    SCOPED_TRACE(row.name);
    const gen_archive_def* def = gen_find_archive(row.name);
    ASSERT_NE(def, nullptr);
    // Each layout kind has its own fields to compare. Failures inside the loop carry the row's
    // name through SCOPED_TRACE.
    const archive_layout& layout = *row.layout;
    switch (layout.kind) {
      case layout_kind::colour_records:
      case layout_kind::hito_records: {
        ASSERT_EQ(def->layout, gen_raw);
        EXPECT_EQ(def->records, layout.records);
        EXPECT_EQ(def->colours, layout.colours);
        // Fatal if wrong, because the lines below index `parts`; the second part is compared only
        // where there is one.
        ASSERT_EQ(def->parts.size(), layout.kind == layout_kind::hito_records ? 2u : 1u);
        EXPECT_EQ(def->parts[0].width, layout.width);
        EXPECT_EQ(def->parts[0].height, layout.height);
        // Depth is not compared directly but follows from the colour count: 16 colours need 4
        // bits, 256 need 8.
        EXPECT_EQ(def->parts[0].bits, layout.colours == 16 ? 4 : 8);
        if (def->parts.size() == 2) {
          EXPECT_EQ(def->parts[1].width, hito_second_width);
          EXPECT_EQ(def->parts[1].height, hito_second_height);
        }
        break;
      }
      case layout_kind::single_tim:
        EXPECT_EQ(def->layout, gen_single_tim);
        EXPECT_EQ(def->offsets, std::vector<uint32_t>{0});
        break;
      case layout_kind::tim_table:
        // The generator tells pairs from longer tables, while the program reads both as a table of
        // offsets, so either is accepted and the offsets decide.
        EXPECT_TRUE(def->layout == gen_tim_pair || def->layout == gen_tim_table);
        EXPECT_EQ(def->offsets, std::vector<uint32_t>(layout.entries->offsets, layout.entries->offsets + layout.entries->entries));
        break;
    }
  }
}

uint32_t long_at(const gen_archive& a, size_t at) { return word_at(a, at) | static_cast<uint32_t>(word_at(a, at + 2)) << 16; }

// Each TIM place holds what its plan says, whole before the next place; the
// places meant to yield nothing fail the converter's header check.
TEST(Generator, TimsSitAtTheirOffsetsAndFitBeforeTheNext) {
  for (const gen_archive_def& def : gen_archive_defs()) {
    if (def.layout == gen_raw) continue;
    gen_archive a;
    ASSERT_TRUE(gen_build_archive(def.name, gen_default_seed, a)) << def.name;
    for (size_t i = 0; i < def.plans.size(); ++i) {
      const gen_tim_plan& plan = def.plans[i];
      size_t start = def.offsets[i];
      // The last record has no successor, so the end of the archive is its limit.
      size_t end = i + 1 < def.offsets.size() ? def.offsets[i + 1] : a.bytes.size();
      uint16_t flags = word_at(a, start + 4);
      // Each kind without pictures fails a different part: junk the identifier, gen_bad_id its
      // high half, and the 16-bit and 24-bit kinds the flags.
      bool header_ok = word_at(a, start) == 0x0010 && word_at(a, start + 2) == 0 && (flags == 8 || flags == 9);
      SCOPED_TRACE(std::string(def.name) + " entry " + std::to_string(i));
      EXPECT_EQ(header_ok, gen_kind_has_pictures(plan.kind));
      // The fields below are only meaningful behind a valid header; in a junk record, `block`
      // would be a random number.
      if (!header_ok) continue;
      EXPECT_EQ(flags, plan.kind == gen_tim4 ? 8 : 9);
      uint32_t block = long_at(a, start + 8);
      // The pixel block starts at 8 + block, and its row length and height sit 8 and 10 bytes into
      // it. With one 16-colour table, block is 44, so they are at 60 and 62 and the pixels begin
      // at 64.
      EXPECT_EQ(word_at(a, start + 16 + block), plan.units);
      EXPECT_EQ(word_at(a, start + 18 + block), plan.rows);
      EXPECT_LE(start + 8 + block + 12 + static_cast<size_t>(plan.units) * 2 * plan.rows, end);
    }
  }
}

// The set must keep the cases the converter's tests rely on.
TEST(Generator, SetHoldsTheCasesTheTestsNeed) {
  bool four_bit_padded = false, eight_bit_padded = false, odd_height = false, colour_bit15 = false;
  int several_table_tims = 0, skipped_entries = 0;
  for (const gen_archive_def& def : gen_archive_defs()) {
    gen_archive a;
    ASSERT_TRUE(gen_build_archive(def.name, gen_default_seed, a));
    for (const gen_picture& p : a.pictures) {
      // BMP rows are padded to four bytes, which is 8 pixels at 4 bits or 4 pixels at 8 bits. Any
      // other width makes the converter add padding.
      four_bit_padded |= p.bits == 4 && p.width % 8 != 0;
      eight_bit_padded |= p.bits == 8 && p.width % 4 != 0;
      odd_height |= p.height % 2 == 1;
      // The high byte of entry 0, whose top bit is bit 15. That bit is random, so one picture
      // having it set is enough; the fixed seed keeps the outcome the same on each run.
      colour_bit15 |= (a.bytes[p.clut + 1] & 0x80) != 0;
    }
    for (const gen_tim_plan& plan : def.plans) {
      several_table_tims += plan.tables > 1;
      skipped_entries += !gen_kind_has_pictures(plan.kind);
    }
  }
  EXPECT_TRUE(four_bit_padded);
  EXPECT_TRUE(eight_bit_padded);
  EXPECT_TRUE(odd_height);
  EXPECT_TRUE(colour_bit15);
  EXPECT_GE(several_table_tims, 3);
  EXPECT_GE(skipped_entries, 4);
}

// The colour index at (x, y) of a picture (a 4-bit byte's left pixel in its low nibble).
int index_at(const gen_archive& a, const gen_picture& p, int x, int y) {
  const size_t row = static_cast<size_t>(p.width) * p.bits / 8;
  const uint8_t byte = a.bytes[p.pixels + y * row + x * p.bits / 8];
  return p.bits == 8 ? byte : x % 2 ? byte >> 4 : byte & 15;
}

// Every picture shows what it is: a frame along its edges, its name in the
// label's white, and along the bottom a bar of each table entry in turn.
TEST(Generator, PicturesShowTheirFrameLabelAndColourBars) {
  for (const char* name : {"BG", "HITO", "ITEM", "JUKE", "MEMO", "TEL"}) {
    gen_archive a;
    ASSERT_TRUE(gen_build_archive(name, gen_default_seed, a));
    for (const gen_picture& p : a.pictures) {
      // Small pictures may lack the label, bars or frame, so they are not judged.
      if (p.width < 32 || p.height < 32) continue;
      SCOPED_TRACE(p.name);
      const int colours = p.bits == 8 ? 256 : 16;
      for (int x = 0; x < p.width; ++x) {
        ASSERT_EQ(index_at(a, p, x, 0), 2);
        ASSERT_EQ(index_at(a, p, x, p.height - 1), 2);
      }
      // One column in from the right edge, so this also requires the frame to be at least two
      // pixels thick there.
      for (int y = 0; y < p.height; ++y) ASSERT_EQ(index_at(a, p, p.width - 2, y), 2);
      const int bars = p.height - 4;  // the bars' last line, inside the frame
      EXPECT_EQ(index_at(a, p, 2, bars), 0);
      EXPECT_EQ(index_at(a, p, p.width - 3, bars), colours - 1);
      // Only the order is checked, not the width of each bar: a 256-colour picture less than 260
      // pixels wide has fewer columns between the frame's sides than entries, so some must be
      // skipped.
      for (int x = 3; x < p.width - 2; ++x) ASSERT_GE(index_at(a, p, x, bars), index_at(a, p, x - 1, bars));
      int white = 0;
      // Stops at three quarters of the height, because a bar of entry 1 near the bottom would
      // otherwise count as label white.
      for (int y = 2; y < p.height * 3 / 4; ++y)
        for (int x = 2; x < p.width - 2; ++x) white += index_at(a, p, x, y) == 1;
      EXPECT_GE(white, 5 * 7) << "a label of five letters at least";
      // Entry 1 lies two bytes into the table. Bit 15 is masked off because it is random.
      EXPECT_EQ(word_at(a, p.clut + 2) & 0x7FFF, 0x7FFF) << "white";
    }
  }
  // The tables of one TIM differ: the pictures show their table.
  gen_archive juke;
  ASSERT_TRUE(gen_build_archive("JUKE", gen_default_seed, juke));
  ASSERT_EQ(juke.pictures.size(), 3u);
  // Entry 2, four bytes into each table, holds the frame's colour, which the hue step between
  // tables should change.
  EXPECT_NE(word_at(juke, juke.pictures[0].clut + 4), word_at(juke, juke.pictures[1].clut + 4)) << "frame colours";
}

// Two spellings of one archive with the same seed must agree in bytes and manifest; a third with
// another seed must not.
TEST(Generator, SameSeedSameBytesOtherSeedOtherBytes) {
  gen_archive a, b, c;
  ASSERT_TRUE(gen_build_archive("MEMO", 7, a));
  ASSERT_TRUE(gen_build_archive("MEMO.DAT", 7, b));
  ASSERT_TRUE(gen_build_archive("memo", 8, c));
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.manifest, b.manifest);
  EXPECT_NE(a.bytes, c.bytes);
}

TEST(Generator, WriteSetReportsWhatItCannotDo) {
  std::string error;
  // Linux refuses new folders under /proc, which makes folder creation fail even for a privileged
  // user.
  EXPECT_FALSE(gen_write_set("/proc/no-such-folder/out", 1, nullptr, error));
  EXPECT_NE(error.find("/proc/no-such-folder"), std::string::npos) << error;
  error.clear();
  const char* tmp = std::getenv("DATVISTA_TEST_TMP");
  std::string dir = std::string(tmp ? tmp : "/tmp") + "/gen-only";
  // BG is valid, yet the whole call must fail and name the wrong entry.
  EXPECT_FALSE(gen_write_set(dir.c_str(), 1, "BG,NOPE", error));
  EXPECT_NE(error.find("NOPE"), std::string::npos) << error;
}

TEST(Generator, OnlyWritesTheNamedArchivesAndTheirManifest) {
  const char* tmp = std::getenv("DATVISTA_TEST_TMP");
  // Several levels deep, so that the missing parent folders have to be made as well.
  std::string dir = std::string(tmp ? tmp : "/tmp") + "/gen-only/a/b";
  std::string error;
  ASSERT_TRUE(gen_write_set(dir.c_str(), 3, "tel,Item", error)) << error;
  struct stat info;
  EXPECT_EQ(stat((dir + "/TEL.DAT").c_str(), &info), 0);
  EXPECT_EQ(stat((dir + "/ITEM.DAT").c_str(), &info), 0);
  // Uses the size from the stat just above, so it must stay ahead of the next call, which reuses
  // `info`.
  EXPECT_EQ(info.st_size, 88704);
  EXPECT_NE(stat((dir + "/BG.DAT").c_str(), &info), 0);
  FILE* f = std::fopen((dir + "/manifest.json").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[64] = {};
  EXPECT_GT(std::fread(text, 1, sizeof text - 1, f), 0u);
  std::fclose(f);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(std::string(text).rfind("{\"seed\": 3,", 0), 0u) << text;
  std::filesystem::remove_all(std::string(tmp ? tmp : "/tmp") + "/gen-only");
}

}  // namespace
