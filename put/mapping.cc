#include "put/mapping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "put/pack.h"
#include "put/picture_size.h"
#include "put/ps_colour.h"
#include "put/shared_table.h"

namespace {

// A colour as the PlayStation can show it: transparent, or 15 bits (the
// nearest to a file's colour, exact for every colour the converter writes).
// Opaque black is 0, apart from transparent.
constexpr uint32_t transparent_key = 0x10000;

uint32_t entry_key(uint16_t entry) { return entry == 0 ? transparent_key : entry & 0x7FFFu; }

uint32_t colour_key(rgba c, bool alpha_speaks) {
  if (alpha_speaks && c.a == 0) return transparent_key;
  return ps_colour_for(c.colour(), 0) & 0x7FFFu;
}

// Whether a pixel of `key` shows as `entry` does: the same colour, or, where
// the file's alpha says nothing, black over the transparent entry (the
// converter writes both as black).
bool shows(uint32_t key, uint16_t entry, bool alpha_speaks) {
  return key == entry_key(entry) || (!alpha_speaks && key == 0 && entry == 0);
}

put_status check_stored(const stored_picture& stored) {
  const bool sound = stored.width >= 1 && stored.height >= 1 && (stored.bits == 4 || stored.bits == 8) &&
                     !stored.table.empty() && stored.table.size() <= 256 &&
                     stored.indexes.size() == static_cast<size_t>(stored.width) * static_cast<size_t>(stored.height);
  if (!sound) return put_status::refuse("the archive's picture has no sound size, depth or table");
  return {};
}

// Which file rows give the stored rows: stored row r is file row r * step,
// 2 for a line-doubled file, 1 for one of the stored height.
put_status check_size(const picture_file& file, const stored_picture& stored, int* step) {
  const int w = stored.width;
  const int h = stored.height;
  if (file.width == w && file.height == h) {
    *step = 1;
    return {};
  }
  if (file.width != w || file.height != 2 * h) return refuse_size(file.width, file.height, picture_size{w, h});
  *step = 2;
  for (int r = 0; r < h; ++r) {
    if (std::memcmp(file.row(2 * r), file.row(2 * r + 1), file.row_bytes()) != 0)
      return put_status::refuse_f("row %d differs from row %d: in a %d x %d picture each pair of rows must be alike "
                                  "(a %d x %d one is taken too)",
                                  2 * r + 1, 2 * r, w, 2 * h, w, h);
  }
  return {};
}

put_status refuse_partly_transparent(int x, int y, unsigned alpha) {
  return put_status::refuse_f("pixel (%d, %d) is partly transparent (alpha %u): a PlayStation pixel is shown whole or "
                              "not at all; make it opaque (255) or transparent (0)",
                              x, y, alpha);
}

// Whether the file's alpha says anything: some pixel is not opaque. A pixel
// neither opaque nor transparent is refused.
put_status read_alpha(const picture_file& file, const stored_picture& stored, int step, bool* speaks) {
  *speaks = false;
  if (!file.alpha) return {};
  bool used[256] = {};
  for (int r = 0; r < stored.height; ++r) {
    const uint8_t* p = file.row(r * step);
    for (int x = 0; x < stored.width; ++x, p += file.pixel_bytes()) {
      const uint8_t a = file.indexed ? file.table[p[0]].a : p[3];
      if (file.indexed && used[p[0]]) continue;
      if (file.indexed) used[p[0]] = true;
      if (a == 255) continue;
      if (a != 0) return refuse_partly_transparent(x, r * step, a);
      *speaks = true;
    }
  }
  return {};
}

// The entries of an indexed file's palette that count as shown by its
// pixels: each that shows as the table's entry of its index (whether a pixel
// shows it changes nothing), and each other one that a pixel shows, looked
// for until all are found. False where every entry shows as the table's.
bool entries_shown(const picture_file& file, const stored_picture& stored, int step, bool alpha_speaks,
                   bool (&used)[256]) {
  bool looked_for[256] = {};
  size_t left = 0;
  for (size_t i = 0; i < file.table.size(); ++i) {
    if (i < stored.table.size() && shows(colour_key(file.table[i], alpha_speaks), stored.table[i], alpha_speaks)) {
      used[i] = true;
    } else {
      looked_for[i] = true;
      ++left;
    }
  }
  const bool any = left > 0;
  for (int r = 0; r < stored.height && left > 0; ++r) {
    const uint8_t* row = file.row(r * step);
    for (int x = 0; x < stored.width && left > 0; ++x) {
      if (!looked_for[row[x]]) continue;
      looked_for[row[x]] = false;
      used[row[x]] = true;
      --left;
    }
  }
  return any;
}

// In place: the entries the file's pixels show keep the table's order (each
// the table's colour there, or one the table holds nowhere), most of them as
// they were, some new; its pixels' indexes all lie in the table.
bool keeps_order_in_place(const picture_file& file, const stored_picture& stored, int step, bool alpha_speaks,
                          const bool (&used)[256]) {
  if (!file.indexed) return false;
  const std::span<const uint16_t> table = stored.table;
  const unsigned allowed = std::min<unsigned>(stored.bits == 4 ? 16 : 256, static_cast<unsigned>(table.size()));
  size_t same = 0, fresh = 0;
  for (size_t i = 0; i < file.table.size(); ++i) {
    if (!used[i]) continue;
    if (i >= allowed) return false;
    const uint32_t key = colour_key(file.table[i], alpha_speaks);
    if (shows(key, table[i], alpha_speaks)) {
      ++same;
      continue;
    }
    if (std::any_of(table.begin(), table.end(), [&](uint16_t e) { return shows(key, e, alpha_speaks); })) return false;
    ++fresh;
  }
  (void)step;
  return fresh > 0 && same > fresh;
}

// The file's indexes, and its new colours in the entries its pixels show.
void take_in_place(const picture_file& file, const stored_picture& stored, int step, bool alpha_speaks,
                   const bool (&used)[256], mapped_picture& out) {
  const size_t w = static_cast<size_t>(stored.width);
  for (int r = 0; r < stored.height; ++r)
    std::memcpy(out.indexes.data() + static_cast<size_t>(r) * w, file.row(r * step), w);
  for (size_t i = 0; i < file.table.size() && i < out.table.size(); ++i) {
    const rgba c = file.table[i];
    if (!used[i] || shows(colour_key(c, alpha_speaks), out.table[i], alpha_speaks)) continue;
    const uint16_t colour = alpha_speaks && c.a == 0 ? 0 : ps_colour_for(c.colour(), out.table[i]);
    if (colour == out.table[i]) continue;
    out.table[i] = colour;
    ++out.table_entries_changed;
  }
  out.in_place = true;
}

// The table's entries by colour, to find the first entry of a colour.
struct keyed_entry {
  uint32_t key;
  uint16_t index;
  bool operator<(const keyed_entry& other) const { return key != other.key ? key < other.key : index < other.index; }
};

put_status take_by_colour(const picture_file& file, const stored_picture& stored, int step, bool alpha_speaks,
                          const bool (&used)[256], mapped_picture& out) {
  const std::span<const uint16_t> table = stored.table;
  const size_t entries = table.size();
  keyed_entry sorted[256];
  uint32_t entry_keys[256];
  uint32_t widened[256];  // 0xRRGGBB as the converter shows each entry
  for (size_t i = 0; i < entries; ++i) {
    entry_keys[i] = entry_key(table[i]);
    sorted[i] = keyed_entry{entry_keys[i], static_cast<uint16_t>(i)};
    const rgb c = widen_ps_colour(table[i]);
    widened[i] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
  }
  std::sort(sorted, sorted + entries);
  auto shows_entry = [&](uint32_t key, uint8_t index) {
    return key == entry_keys[index] || (!alpha_speaks && key == 0 && table[index] == 0);
  };
  uint32_t palette_keys[256] = {};
  // An indexed file whose every entry shown shows as the table's entry of its
  // index: a row of the archive's indexes is the archive's row, unchanged.
  bool palette_as_table = file.indexed;
  if (file.indexed)
    for (size_t i = 0; i < file.table.size(); ++i) {
      palette_keys[i] = colour_key(file.table[i], alpha_speaks);
      if (used[i] && i < file.table.size())
        palette_as_table = palette_as_table && i < entries && shows_entry(palette_keys[i], static_cast<uint8_t>(i));
    }

  const size_t w = static_cast<size_t>(stored.width);
  // Runs of one colour are common: the last lookup is kept.
  uint32_t last_key = UINT32_MAX;
  int last_found = -1;
  for (int r = 0; r < stored.height; ++r) {
    const uint8_t* p = file.row(r * step);
    const uint8_t* current = stored.indexes.data() + static_cast<size_t>(r) * w;
    uint8_t* result = out.indexes.data() + static_cast<size_t>(r) * w;
    if (palette_as_table && std::memcmp(p, current, w) == 0) {
      std::memcpy(result, current, w);
      continue;
    }
    for (int x = 0; x < stored.width; ++x, p += file.pixel_bytes(), ++current, ++result) {
      uint32_t key;
      if (file.indexed) {
        key = palette_keys[p[0]];
      } else {
        // The colour the converter wrote for the archive's entry is unchanged
        // without narrowing it.
        const uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        const bool opaque = p[3] == 255 || !alpha_speaks;
        if (opaque && *current < entries && colour == widened[*current] &&
            (table[*current] != 0 || !alpha_speaks)) {
          *result = *current;
          continue;
        }
        key = colour_key(rgba{p[0], p[1], p[2], p[3]}, alpha_speaks);
      }
      if (*current < entries && shows_entry(key, *current)) {
        *result = *current;
        continue;
      }
      if (key != last_key) {
        const keyed_entry* found = std::lower_bound(sorted, sorted + entries, keyed_entry{key, 0});
        last_key = key;
        last_found = found != sorted + entries && found->key == key ? found->index : -1;
        if (last_found < 0) {
          // A new colour: numbered once, however many pixels show it.
          const uint16_t value = key == transparent_key ? 0 : static_cast<uint16_t>(key == 0 ? 0x8000 : key);
          auto known = std::find_if(out.new_colours.begin(), out.new_colours.end(),
                                    [&](const new_colour& c) { return c.value == value; });
          if (known == out.new_colours.end()) {
            const new_colour colour{value, x, r * step, file.colour_at(x, r * step).colour()};
            if (out.new_colours.size() >= entries) {
              char shown[16];
              describe_colour(colour, shown, sizeof shown);
              return put_status::refuse_f("pixel (%d, %d) is %s: the file shows more colours that the picture's "
                                          "colour table does not hold than the table has entries (%zu)",
                                          x, r * step, shown, entries);
            }
            out.new_colours.push_back(colour);
            known = out.new_colours.end() - 1;
          }
          last_found = -2 - static_cast<int>(known - out.new_colours.begin());
        }
      }
      if (last_found >= 0) {
        *result = static_cast<uint8_t>(last_found);
        continue;
      }
      *result = static_cast<uint8_t>(-2 - last_found);
      out.pending.push_back(static_cast<uint32_t>(result - out.indexes.data()));
    }
  }
  return {};
}

// The last pixel of an odd-width 4-bit row has no byte in the archive: it
// cannot change.
put_status check_byteless_column(const stored_picture& stored, int step, const uint8_t* indexes) {
  if (stored.bits != 4 || stored.width % 2 == 0) return {};
  const int x = stored.width - 1;
  for (int r = 0; r < stored.height; ++r) {
    const size_t at = static_cast<size_t>(r) * static_cast<size_t>(stored.width) + static_cast<size_t>(x);
    if (indexes[at] != stored.indexes[at])
      return put_status::refuse_f("pixel (%d, %d) lies in the last column of an odd-width 16-colour picture, which the "
                                  "archive holds no bytes for: it must stay index %u",
                                  x, r * step, stored.indexes[at]);
  }
  return {};
}

// Byte of the packed pixels that holds pixel (x, r).
size_t pixel_byte(const stored_picture& stored, int x, int r) {
  if (stored.bits == 8) return static_cast<size_t>(r) * static_cast<size_t>(stored.width) + static_cast<size_t>(x);
  return static_cast<size_t>(r) * static_cast<size_t>(stored.width / 2) + static_cast<size_t>(x / 2);
}

// A cut-short archive cannot take changes past its end.
put_status check_held(const stored_picture& stored, int step, const uint8_t* indexes, const std::vector<uint16_t>& table) {
  const size_t pixel_bytes = packed_pixel_bytes(stored.width, stored.height, stored.bits);
  if (stored.pixel_bytes_held < pixel_bytes) {
    for (int r = 0; r < stored.height; ++r)
      for (int x = 0; x < stored.width; ++x) {
        const size_t at = static_cast<size_t>(r) * static_cast<size_t>(stored.width) + static_cast<size_t>(x);
        if (indexes[at] != stored.indexes[at] && pixel_byte(stored, x, r) >= stored.pixel_bytes_held)
          return put_status::refuse_f("pixel (%d, %d) is changed, but the archive ends before it (it holds %zu of the "
                                      "picture's %zu pixel bytes)",
                                      x, r * step, stored.pixel_bytes_held, pixel_bytes);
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

put_status map_file(const picture_file& file, const stored_picture& stored, mapping_way way, mapped_picture& out) {
  out = mapped_picture{};
  int step = 1;
  bool alpha_speaks = false;
  if (put_status s = check_stored(stored); !s.ok()) return s;
  if (put_status s = check_size(file, stored, &step); !s.ok()) return s;
  if (put_status s = read_alpha(file, stored, step, &alpha_speaks); !s.ok()) return s;

  mapped_picture m;
  m.indexes.resize(stored.indexes.size());
  m.table.assign(stored.table.begin(), stored.table.end());
  bool used[256] = {};
  const bool palette_is_table = file.indexed && !entries_shown(file, stored, step, alpha_speaks, used);
  if (way == mapping_way::as_the_file_says && !palette_is_table &&
      keeps_order_in_place(file, stored, step, alpha_speaks, used)) {
    take_in_place(file, stored, step, alpha_speaks, used, m);
  } else if (put_status s = take_by_colour(file, stored, step, alpha_speaks, used, m); !s.ok()) {
    return s;
  }
  m.row_step = step;
  out = std::move(m);
  return {};
}

put_status settle_new_colours(mapped_picture& m, const stored_picture& stored, std::span<const uint8_t> entries) {
  for (size_t k = 0; k < m.new_colours.size() && k < entries.size(); ++k) {
    const uint16_t value = m.new_colours[k].value;
    uint16_t& entry = m.table[entries[k]];
    entry = value == 0 || value == 0x8000 ? value : static_cast<uint16_t>(value | (entry & 0x8000));
  }
  for (uint32_t at : m.pending) m.indexes[at] = entries[m.indexes[at]];
  m.pending.clear();
  if (put_status s = check_byteless_column(stored, m.row_step, m.indexes.data()); !s.ok()) return s;
  return check_held(stored, m.row_step, m.indexes.data(), m.table);
}

std::vector<uint8_t> free_entries(const bool (&used)[256], size_t entries, size_t table_bytes_held) {
  std::vector<uint8_t> found;
  for (size_t i = 0; i < entries && i < 256; ++i)
    if (!used[i] && 2 * i + 2 <= table_bytes_held) found.push_back(static_cast<uint8_t>(i));
  return found;
}

bool colour_shows_as(rgba c, uint16_t entry, bool alpha_speaks) {
  return shows(colour_key(c, alpha_speaks), entry, alpha_speaks);
}

bool file_alpha_speaks(const picture_file& file) {
  if (!file.alpha) return false;
  for (size_t at = 0; at < file.pixels.size(); at += static_cast<size_t>(file.pixel_bytes()))
    if ((file.indexed ? file.table[file.pixels[at]].a : file.pixels[at + 3]) != 255) return true;
  return false;
}

void describe_colour(const new_colour& colour, char* out, size_t cap) {
  if (colour.value == 0) {
    std::snprintf(out, cap, "transparent");
    return;
  }
  std::snprintf(out, cap, "#%02x%02x%02x", colour.shown.r, colour.shown.g, colour.shown.b);
}

put_status map_picture(const picture_file& file, const stored_picture& stored, mapped_picture& out) {
  out = mapped_picture{};
  mapped_picture m;
  if (put_status s = map_file(file, stored, mapping_way::as_the_file_says, m); !s.ok()) return s;
  std::vector<uint8_t> entries;
  if (!m.new_colours.empty()) {
    bool used[256] = {};
    std::vector<bool> pending(m.indexes.size());
    for (uint32_t at : m.pending) pending[at] = true;
    for (size_t at = 0; at < m.indexes.size(); ++at)
      if (!pending[at]) used[m.indexes[at]] = true;
    const size_t limit = std::min<size_t>(m.table.size(), stored.bits == 4 ? 16 : 256);
    entries = free_entries(used, limit, stored.table_bytes_held);
    if (entries.size() < m.new_colours.size()) {
      const new_colour& first = m.new_colours[entries.size()];
      char shown[16];
      describe_colour(first, shown, sizeof shown);
      return put_status::refuse(lack_of_entries(first, m.new_colours.size(), entries.size(), "", ""));
    }
    entries.resize(m.new_colours.size());
  }
  if (put_status s = settle_new_colours(m, stored, entries); !s.ok()) return s;
  out = std::move(m);
  return {};
}
