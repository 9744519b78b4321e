#include "archive/damage.h"

#include <cstdio>

archive_damage catalogue_damage(const archive_catalogue& catalogue) {
  archive_damage d;
  d.needed = catalogue.layout_reads;
  d.held = catalogue.size < d.needed ? catalogue.size : d.needed;
  d.cut_short = catalogue.size < catalogue.layout_reads;
  for (const catalogue_picture& p : catalogue.pictures) {
    if (p.bytes_held == 0) {
      ++d.pictures_black;
    } else if (p.bytes_held < picture_bytes_needed(p)) {
      ++d.pictures_partial;
    }
  }
  d.entries_missing = catalogue.entries_past_end;
  const layout_kind kind = catalogue.layout->kind;
  d.no_picture = (kind == layout_kind::single_tim || kind == layout_kind::tim_table) && catalogue.pictures.empty();
  return d;
}

bool is_damaged(const archive_damage& damage) { return damage.cut_short || damage.no_picture; }

// A count with thousands separated by commas, as people read sizes.
static void with_commas(int64_t n, char* out, size_t cap) {
  char digits[32];
  const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n));
  size_t at = 0;
  for (int i = 0; i < length && at + 1 < cap; ++i) {
    if (i > 0 && (length - i) % 3 == 0 && digits[i - 1] != '-') out[at++] = ',';
    if (at + 1 < cap) out[at++] = digits[i];
  }
  out[at] = 0;
}

// Appends ", " (or ": " first) and a counted thing, when the count is not 0.
static void add_count(char* out, size_t cap, size_t* at, bool* first, int count, const char* one, const char* many) {
  if (count == 0 || *at >= cap) return;
  const int n = std::snprintf(out + *at, cap - *at, "%s%d %s", *first ? ": " : ", ", count, count == 1 ? one : many);
  if (n > 0) *at += static_cast<size_t>(n);
  *first = false;
}

void describe_picture_state(const catalogue_picture& picture, char* out, size_t cap) {
  const int64_t needed = picture_bytes_needed(picture);
  if (picture.bytes_held < needed) {
    std::snprintf(out, cap, "cut short (%lld of %lld bytes)", static_cast<long long>(picture.bytes_held),
                  static_cast<long long>(needed));
  } else {
    std::snprintf(out, cap, "ok");
  }
}

void describe_damage(const archive_damage& d, char* out, size_t cap) {
  size_t at = 0;
  out[0] = 0;
  if (d.cut_short) {
    char held[32], needed[32];
    with_commas(d.held, held, sizeof held);
    with_commas(d.needed, needed, sizeof needed);
    const int n = std::snprintf(out, cap, "cut short (%s of %s bytes)", held, needed);
    if (n > 0) at = static_cast<size_t>(n) < cap ? static_cast<size_t>(n) : cap;
  }
  if (d.no_picture && at < cap) {
    const int n = std::snprintf(out + at, cap - at, "%sno TIM image found: no pictures", at ? ", " : "");
    if (n > 0) at += static_cast<size_t>(n);
    return;
  }
  bool first = true;
  add_count(out, cap, &at, &first, d.entries_missing, "entry missing", "entries missing");
  add_count(out, cap, &at, &first, d.pictures_partial, "picture partly black", "pictures partly black");
  add_count(out, cap, &at, &first, d.pictures_black, "picture black", "pictures black");
}
