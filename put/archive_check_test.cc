#include "put/archive_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string described(archive_check c) {
  char text[160];
  describe_check(c, text, sizeof text);
  return text;
}

TEST(ArchiveCheck, TheSummaryCountsInWords) {
  struct {
    int files, replaced, tables, entries, refused;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, 0, "no files: nothing changed"},
      {184, 0, 0, 0, 0, "184 files: nothing changed"},
      {1, 1, 0, 0, 0, "1 file: 1 picture replaced"},
      {10, 2, 1, 3, 0, "10 files: 2 pictures replaced, 1 colour table (3 entries) changed"},
      {2, 1, 1, 1, 0, "2 files: 1 picture replaced, 1 colour table (1 entry) changed"},
      {6, 3, 2, 9, 2, "2 of 6 files refused"},
  };
  for (const auto& c : cases) {
    archive_check check;
    check.files = c.files;
    check.pictures_replaced = c.replaced;
    check.tables_changed = c.tables;
    check.entries_changed = c.entries;
    check.refused = c.refused;
    EXPECT_EQ(described(check), c.text);
  }
}

}  // namespace
