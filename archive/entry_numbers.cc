#include "archive/entry_numbers.h"

#include "archive/tim.h"
#include "stream/cache_stream.h"

void plan_entry_numbers(FILE* stream, const tim_table& table, entry_numbering* plan) {
  *plan = entry_numbering{};
  plan->entries = table.entries;
  for (int i = 0; i < table.entries; ++i) {
    tim_header tim;
    if (cache_seek(stream, table.offsets[i], 0) != 0 || !read_tim_header(stream, &tim)) continue;
    plan->pictures[i] = tim_picture_count(tim);
    if (i + plan->pictures[i] > plan->next_spare) plan->next_spare = i + plan->pictures[i];
  }
}

// True when an entry after `entry` writes a picture numbered `number`.
static bool written_later(const entry_numbering& plan, int entry, int number) {
  for (int later = entry + 1; later < plan.entries && later <= number; ++later) {
    if (number < later + plan.pictures[later]) return true;
  }
  return false;
}

int entry_picture_number(entry_numbering* plan, int entry, int table) {
  const int number = entry + table;
  return written_later(*plan, entry, number) ? plan->next_spare++ : number;
}
