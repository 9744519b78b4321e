#include "put/mapping.h"

#include <algorithm>
#include <cstring>

#include "put/pack.h"
#include "put/ps_colour.h"

namespace {

// Which file rows give the stored rows: stored row r is file row r * step.
struct row_plan {
  int step;  // 2 for a line-doubled file, 1 for one of the stored height
};

put_status check_stored(const stored_picture& stored) {
  const bool sound = stored.width >= 1 && stored.height >= 1 && (stored.bits == 4 || stored.bits == 8) &&
                     !stored.table.empty() && stored.table.size() <= 256 &&
                     stored.indexes.size() == static_cast<size_t>(stored.width) * static_cast<size_t>(stored.height);
  if (!sound) return put_status::refuse("the archive's picture has no sound size, depth or table");
  return {};
}

put_status check_size(const picture_file& file, const stored_picture& stored, row_plan* plan) {
  const int w = stored.width;
  const int h = stored.height;
  if (file.width == w && file.height == h) {
    plan->step = 1;
    return {};
  }
  if (file.width != w || file.height != 2 * h)
    return put_status::refuse_f("is %d x %d: this picture takes %d x %d (as converted, each row twice) or %d x %d",
                                file.width, file.height, w, 2 * h, w, h);
  plan->step = 2;
  for (int r = 0; r < h; ++r) {
    if (std::memcmp(file.row(2 * r), file.row(2 * r + 1), file.row_bytes()) != 0)
      return put_status::refuse_f("row %d differs from row %d: in a %d x %d picture each pair of rows must be alike "
                                  "(a %d x %d one is taken too)",
                                  2 * r + 1, 2 * r, w, 2 * h, w, h);
  }
  return {};
}

put_status take_indexes(const picture_file& file, const stored_picture& stored, row_plan plan, uint8_t* out) {
  const unsigned limit = stored.bits == 4 ? 16 : 256;
  const unsigned allowed = std::min<unsigned>(limit, static_cast<unsigned>(stored.table.size()));
  const size_t w = static_cast<size_t>(stored.width);
  for (int r = 0; r < stored.height; ++r, out += w) {
    const uint8_t* row = file.row(r * plan.step);
    // The row's largest index first (a loop the compiler makes wide); only a
    // row that fails is searched for its first bad pixel.
    uint8_t largest = 0;
    for (size_t x = 0; x < w; ++x) largest = std::max(largest, row[x]);
    if (largest < allowed) {
      std::memcpy(out, row, w);
      continue;
    }
    for (int x = 0; x < stored.width; ++x) {
      const unsigned index = row[x];
      if (index >= limit)
        return put_status::refuse_f("pixel (%d, %d) has index %u: a 16-colour picture takes indexes 0 to 15", x,
                                    r * plan.step, index);
      if (index >= stored.table.size())
        return put_status::refuse_f("pixel (%d, %d) has index %u: the picture's colour table has %zu entries", x,
                                    r * plan.step, index, stored.table.size());
    }
  }
  return {};
}

// The new colours of the table entries the file's table changes.
int take_table(const picture_file& file, std::vector<uint16_t>& table) {
  int changed = 0;
  const size_t entries = std::min(table.size(), file.table.size());
  for (size_t i = 0; i < entries; ++i) {
    if (file.table[i] == widen_ps_colour(table[i])) continue;
    const uint16_t colour = ps_colour_for(file.table[i], table[i]);
    if (colour == table[i]) continue;
    table[i] = colour;
    ++changed;
  }
  return changed;
}

// The table's colours as a converted picture shows them, sorted, to find the
// first entry of a colour.
struct colour_entry {
  uint32_t colour;  // 0xRRGGBB
  uint16_t index;
  bool operator<(const colour_entry& other) const {
    return colour != other.colour ? colour < other.colour : index < other.index;
  }
};

uint32_t packed(rgb c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

put_status take_colours(const picture_file& file, const stored_picture& stored, row_plan plan, uint8_t* out) {
  rgb shown[256];
  colour_entry sorted[256];
  const size_t entries = stored.table.size();
  for (size_t i = 0; i < entries; ++i) {
    shown[i] = widen_ps_colour(stored.table[i]);
    sorted[i] = colour_entry{packed(shown[i]), static_cast<uint16_t>(i)};
  }
  std::sort(sorted, sorted + entries);
  const uint8_t* current = stored.indexes.data();
  for (int r = 0; r < stored.height; ++r) {
    const uint8_t* p = file.row(r * plan.step);
    for (int x = 0; x < stored.width; ++x, p += 3, ++current, ++out) {
      const rgb colour{p[0], p[1], p[2]};
      if (*current < entries && shown[*current] == colour) {
        *out = *current;
        continue;
      }
      const colour_entry wanted{packed(colour), 0};
      const colour_entry* found = std::lower_bound(sorted, sorted + entries, wanted);
      if (found == sorted + entries || found->colour != wanted.colour)
        return put_status::refuse_f("pixel (%d, %d) is #%02x%02x%02x, a colour the picture's colour table does not hold",
                                    x, r * plan.step, colour.r, colour.g, colour.b);
      *out = static_cast<uint8_t>(found->index);
    }
  }
  return {};
}

// The last pixel of an odd-width 4-bit row has no byte in the archive: it
// cannot change.
put_status check_byteless_column(const stored_picture& stored, row_plan plan, const uint8_t* indexes) {
  if (stored.bits != 4 || stored.width % 2 == 0) return {};
  const int x = stored.width - 1;
  for (int r = 0; r < stored.height; ++r) {
    const size_t at = static_cast<size_t>(r) * static_cast<size_t>(stored.width) + static_cast<size_t>(x);
    if (indexes[at] != stored.indexes[at])
      return put_status::refuse_f("pixel (%d, %d) lies in the last column of an odd-width 16-colour picture, which the "
                                  "archive holds no bytes for: it must stay index %u",
                                  x, r * plan.step, stored.indexes[at]);
  }
  return {};
}

// Byte of the packed pixels that holds pixel (x, r).
size_t pixel_byte(const stored_picture& stored, int x, int r) {
  if (stored.bits == 8) return static_cast<size_t>(r) * static_cast<size_t>(stored.width) + static_cast<size_t>(x);
  return static_cast<size_t>(r) * static_cast<size_t>(stored.width / 2) + static_cast<size_t>(x / 2);
}

// A cut-short archive cannot take changes past its end.
put_status check_held(const stored_picture& stored, row_plan plan, const uint8_t* indexes,
                      const std::vector<uint16_t>& table) {
  const size_t pixel_bytes = packed_pixel_bytes(stored.width, stored.height, stored.bits);
  if (stored.pixel_bytes_held < pixel_bytes) {
    for (int r = 0; r < stored.height; ++r)
      for (int x = 0; x < stored.width; ++x) {
        const size_t at = static_cast<size_t>(r) * static_cast<size_t>(stored.width) + static_cast<size_t>(x);
        if (indexes[at] != stored.indexes[at] && pixel_byte(stored, x, r) >= stored.pixel_bytes_held)
          return put_status::refuse_f("pixel (%d, %d) is changed, but the archive ends before it (it holds %zu of the "
                                      "picture's %zu pixel bytes)",
                                      x, r * plan.step, stored.pixel_bytes_held, pixel_bytes);
      }
  }
  const size_t table_bytes = table.size() * 2;
  for (size_t i = 0; i < table.size() && stored.table_bytes_held < table_bytes; ++i) {
    const unsigned differ = table[i] ^ stored.table[i];
    const bool low_past = (differ & 0x00FF) && 2 * i >= stored.table_bytes_held;
    const bool high_past = (differ & 0xFF00) && 2 * i + 1 >= stored.table_bytes_held;
    if (low_past || high_past)
      return put_status::refuse_f("colour %zu of the table is changed, but the archive ends before it (it holds %zu of "
                                  "the table's %zu bytes)",
                                  i, stored.table_bytes_held, table_bytes);
  }
  return {};
}

}  // namespace

put_status map_picture(const picture_file& file, const stored_picture& stored, mapped_picture& out) {
  out = mapped_picture{};
  row_plan plan;
  if (put_status s = check_stored(stored); !s.ok()) return s;
  if (put_status s = check_size(file, stored, &plan); !s.ok()) return s;

  std::vector<uint8_t> indexes(stored.indexes.size());
  std::vector<uint16_t> table(stored.table.begin(), stored.table.end());
  put_status s = file.indexed ? take_indexes(file, stored, plan, indexes.data())
                              : take_colours(file, stored, plan, indexes.data());
  if (s.ok()) s = check_byteless_column(stored, plan, indexes.data());
  if (!s.ok()) return s;
  const int changed = file.indexed ? take_table(file, table) : 0;
  if (put_status held = check_held(stored, plan, indexes.data(), table); !held.ok()) return held;
  out.table_entries_changed = changed;
  out.indexes = std::move(indexes);
  out.table = std::move(table);
  return {};
}
