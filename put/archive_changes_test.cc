#include "put/archive_changes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// The archive the changes are made over: byte i holds i.
bytes archive_bytes(size_t size) {
  bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

const bytes archive = archive_bytes(256);

original_reader reader() {
  return [](int64_t at, std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) {
      const size_t k = static_cast<size_t>(at) + i;
      out[i] = k < archive.size() ? archive[k] : 0;
    }
  };
}

// `fresh` over the archive from `offset` on, as one file gives it.
void offer(change_gathering& g, int64_t offset, const bytes& fresh, value_size values, int file) {
  gather_changes(g, offset, fresh, std::span<const uint8_t>(archive).subspan(static_cast<size_t>(offset), fresh.size()),
                 values, file);
}

// The archive with the changes in place.
bytes applied(const archive_changes& changes) {
  bytes b = archive;
  for (const changed_range& r : changes.ranges)
    for (size_t i = 0; i < r.length; ++i) b[static_cast<size_t>(r.offset) + i] = changes.pool[r.at + i];
  return b;
}

TEST(ArchiveChanges, RunsHoldTheChangedValuesAndJoinAcrossSmallGaps) {
  change_gathering g;
  bytes fresh(archive.begin(), archive.begin() + 200);
  fresh[10] = 0xEE;   // joined with 40: 29 unchanged bytes between
  fresh[40] = 0xEE;
  fresh[120] = 0xEE;  // a run of its own
  offer(g, 0, fresh, value_size::byte, 1);
  ASSERT_EQ(g.runs.size(), 2u);
  EXPECT_EQ(g.runs[0].offset, 10);
  EXPECT_EQ(g.runs[0].length, 31u);
  EXPECT_EQ(g.runs[1].offset, 120);
  EXPECT_EQ(g.runs[1].length, 1u);

  change_gathering words;
  bytes table(archive.begin() + 32, archive.begin() + 64);
  table[7] = 0xEE;  // the high byte of word 3: the run is the whole word
  offer(words, 32, table, value_size::word, 2);
  ASSERT_EQ(words.runs.size(), 1u);
  EXPECT_EQ(words.runs[0].offset, 32 + 6);
  EXPECT_EQ(words.runs[0].length, 2u);

  change_gathering none;
  offer(none, 0, bytes(archive.begin(), archive.begin() + 64), value_size::nibble, 3);
  EXPECT_TRUE(none.runs.empty());
}

TEST(ArchiveChanges, OverlappingRunsMergeWhereTheyAgreeAndTellEachPairOnce) {
  change_gathering g;
  // Files 1 and 2 share bytes 100 to 103 as nibbles: 1 changes the low
  // nibble of 101, 2 the high nibble: both kept.
  offer(g, 100, {100, static_cast<uint8_t>((101 & 0xF0) | 0x0A), 102, 103}, value_size::nibble, 1);
  offer(g, 100, {100, static_cast<uint8_t>((101 & 0x0F) | 0xB0), 102, 103}, value_size::nibble, 2);
  // Files 3 and 4 disagree in two places far apart: told once, at the first.
  offer(g, 10, {0xAA}, value_size::byte, 3);
  offer(g, 10, {0xBB}, value_size::byte, 4);
  offer(g, 200, {0xAA}, value_size::byte, 3);
  offer(g, 200, {0xBB}, value_size::byte, 4);
  // File 5 alone.
  offer(g, 150, {0x77, 0x78}, value_size::byte, 5);
  archive_changes changes;
  std::vector<disagreement> found;
  settle_changes(g, reader(), changes, found);
  EXPECT_EQ(found, (std::vector<disagreement>{{3, 4, 10}}));
  EXPECT_TRUE(g.runs.empty());
  for (size_t i = 1; i < changes.ranges.size(); ++i)
    EXPECT_LE(changes.ranges[i - 1].offset + static_cast<int64_t>(changes.ranges[i - 1].length), changes.ranges[i].offset);
  const bytes after = applied(changes);
  EXPECT_EQ(after[101], 0xBA);
  EXPECT_EQ(after[150], 0x77);
  EXPECT_EQ(after[151], 0x78);
  EXPECT_EQ(after[99], 99);
  EXPECT_EQ(after[102], 102);
}

}  // namespace
