#include "put/archive_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArchiveCheck, TheSummaryCountsInWords) {
  struct {
    int files, replaced, tables, entries, refused;
    std::vector<std::string> with;
    bool written;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, 0, {}, true, "no files: nothing changed"},
      {184, 0, 0, 0, 0, {}, true, "184 files: nothing changed"},
      {1, 1, 0, 0, 0, {}, true, "1 file: 1 picture replaced"},
      {10, 2, 1, 3, 0, {}, true, "10 files: 2 pictures replaced, 1 colour table (3 entries) changed"},
      {2, 1, 1, 1, 0, {}, true, "2 files: 1 picture replaced, 1 colour table (1 entry) changed"},
      {1, 1, 1, 2, 0, {"HITO01.bmp"}, true,
       "1 file: 1 picture replaced, 1 colour table (2 entries) changed; HITO01.bmp changes with it"},
      {1, 1, 0, 0, 0, {"JUKE01.bmp", "JUKE02.bmp"}, true,
       "1 file: 1 picture replaced; JUKE01.bmp and JUKE02.bmp change with it"},
      {2, 2, 0, 0, 0, {"BJ03.bmp"}, true, "2 files: 2 pictures replaced; BJ03.bmp changes with them"},
      {6, 3, 2, 9, 2, {}, true, "2 of 6 files refused"},
      {6, 3, 2, 9, 0, {"X.bmp"}, false, "6 files: nothing written"},
      {0, 0, 0, 0, 0, {}, false, "no files: nothing written"},
  };
  for (const auto& c : cases) {
    archive_check check;
    check.files = c.files;
    check.pictures_replaced = c.replaced;
    check.tables_changed = c.tables;
    check.entries_changed = c.entries;
    check.refused = c.refused;
    check.changing_with = c.with;
    EXPECT_EQ(describe_check(check, c.written), c.text);
  }
}

}  // namespace
