#pragma once

#include "archive/tim_offsets.h"

// Picture numbers in a layout whose entries each hold a TIM at a fixed place.
// Entry i's pictures are numbered i, i + 1, ... in table order, except that a
// picture which a later entry of the archive would write over under that
// number takes instead the next number past every one the entries use, in the
// order met. Every file the plain numbering leaves on disk thus keeps its
// name and its bytes, and no picture is lost.
struct entry_numbering {
  int entries = 0;
  int pictures[max_tim_entries] = {};  // what each entry's TIM yields; 0 for none
  int next_spare = 0;                  // the next number past every one the entries use
};

// Plans the numbers of `entries` entries (at most max_tim_entries) from what
// each entry's TIM yields: `pictures[i]` pictures for entry i, 0 for none.
void plan_entry_numbers(const int* pictures, int entries, entry_numbering* plan);

// The number of entry `entry`'s picture in colour table `table`; a spare
// number is used up by the call that hands it out.
int entry_picture_number(entry_numbering* plan, int entry, int table);
