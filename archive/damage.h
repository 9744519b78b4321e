#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/catalogue.h"

// What is wrong with an archive, as far as its layout tells: shorter than the
// layout reads (a record, a TIM or an entry past its end), or, for a layout of
// TIM images, no picture at all. Entries inside the archive that hold no TIM
// are not damage: the layouts hold such records on purpose.
struct archive_damage {
  bool cut_short = false;
  int64_t held = 0;           // bytes of what the layout reads that the archive holds
  int64_t needed = 0;         // bytes the layout reads
  int pictures_black = 0;     // pictures none of whose bytes the archive holds
  int pictures_partial = 0;   // pictures some of whose bytes it lacks
  int entries_missing = 0;    // TIM layouts: entries at or past its end
  bool no_picture = false;    // a TIM layout that found no TIM image
};

archive_damage catalogue_damage(const archive_catalogue& catalogue);

// True when there is anything to tell.
bool is_damaged(const archive_damage& damage);

// A picture's state as the listing and the gallery give it: "ok", or "cut
// short (HELD of NEEDED bytes)" for one whose bytes the archive does not all
// hold.
void describe_picture_state(const catalogue_picture& picture, char* out, size_t cap);

// The damage in words, and what was done about it, for the line on standard
// error: "cut short (0 of 30,950,400 bytes): 780 pictures black".
void describe_damage(const archive_damage& damage, char* out, size_t cap);
