/*
 * Counts go into the plan first, then each lookup tests the plain number against the later
 * entries, so {3, 2} gives entry 0 the numbers 0, 3 and 4.
 */
#include "archive/entry_numbers.h"

void plan_entry_numbers(const int* pictures, int entries, entry_numbering* plan) {
  *plan = entry_numbering{};
  plan->entries = entries < max_tim_entries ? entries : max_tim_entries;
  for (int i = 0; i < plan->entries; ++i) {
    plan->pictures[i] = pictures[i];
    if (i + pictures[i] > plan->next_spare) plan->next_spare = i + pictures[i];
  }
}

// True when an entry after `entry` writes a picture numbered `number`.
static bool written_later(const entry_numbering& plan, int entry, int number) {
  // Entry `later` numbers upward from its own index, so entries beyond `number` cannot write it.
  for (int later = entry + 1; later < plan.entries && later <= number; ++later) {
    if (number < later + plan.pictures[later]) return true;
  }
  return false;
}

int entry_picture_number(entry_numbering* plan, int entry, int table) {
  const int number = entry + table;
  return written_later(*plan, entry, number) ? plan->next_spare++ : number;
}
