/*
 * Checks the numbering on small plans, asking for each picture once and comparing every entry's
 * list with the expected one.
 */
#include "archive/entry_numbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What each entry's TIM yields, and the numbers its pictures get, entry by
// entry in the order the layout meets them.
struct numbering_case {
  const char* what;
  std::vector<int> pictures;
  std::vector<std::vector<int>> numbers;
};

TEST(EntryNumbers, KeepThePlainNumberUnlessALaterEntryWritesIt) {
  // With {1, 1, 1, 3, 0, 1, 1, 1} the spare starts at 8, set by entry 7. Entry 3 keeps 4 because
  // entry 4 is empty, but 5 belongs to entry 5, so its third picture gets 8.
  const numbering_case cases[] = {
      {"one table each: entry i is number i", {1, 1, 1}, {{0}, {1}, {2}}},
      {"a free number after the entry keeps its plain number", {1, 1, 1, 3, 0, 1, 1, 1},
       {{0}, {1}, {2}, {3, 4, 8}, {}, {5}, {6}, {7}}},
      {"taken by the next entry: past every number used", {3, 2}, {{0, 3, 4}, {1, 2}}},
      {"the last entry runs past the table, the spare after it", {2, 1, 3}, {{0, 5}, {1}, {2, 3, 4}}},
      {"a missing entry leaves its number unused", {0, 2}, {{}, {1, 2}}},
      {"a lone entry of several tables", {5}, {{0, 1, 2, 3, 4}}},
  };
  for (const numbering_case& c : cases) {
    SCOPED_TRACE(c.what);
    entry_numbering plan;
    plan_entry_numbers(c.pictures.data(), static_cast<int>(c.pictures.size()), &plan);
    // Spares go out in call order, so the expected lists hold only for this entry by entry walk.
    for (size_t entry = 0; entry < c.pictures.size(); ++entry) {
      std::vector<int> got;
      for (int table = 0; table < c.pictures[entry]; ++table)
        got.push_back(entry_picture_number(&plan, static_cast<int>(entry), table));
      EXPECT_EQ(got, c.numbers[entry]) << "entry " << entry;
    }
  }
}

}  // namespace
