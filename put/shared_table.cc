#include "put/shared_table.h"

#include <algorithm>
#include <cstdio>

table_users::table_users(const stored_picture& stored, std::span<const uint16_t> shared,
                         std::span<const uint16_t> archive)
    : entries(std::min<size_t>(shared.size(), stored.bits == 4 ? 16 : 256)), table_bytes_held(stored.table_bytes_held) {
  for (size_t e = 0; e < shared.size() && e < archive.size() && e < 256; ++e)
    if (shared[e] != archive[e]) used[e] = true;
}

void table_users::add_indexes(std::span<const uint8_t> indexes) {
  for (uint8_t index : indexes) used[index] = true;
}

void table_users::add_mapped(const mapped_picture& m) {
  if (m.pending.empty()) {
    add_indexes(m.indexes);
    return;
  }
  std::vector<bool> pending(m.indexes.size());
  for (uint32_t at : m.pending) pending[at] = true;
  for (size_t at = 0; at < m.indexes.size(); ++at)
    if (!pending[at]) used[m.indexes[at]] = true;
}

size_t table_users::give_entries(const std::vector<mapped_picture*>& wanting,
                                 std::vector<std::vector<uint8_t>>& out) const {
  const std::vector<uint8_t> free = free_entries(used, entries, table_bytes_held);
  std::vector<std::pair<uint16_t, uint8_t>> given;  // colour, entry
  out.assign(wanting.size(), {});
  for (size_t k = 0; k < wanting.size(); ++k) {
    for (const new_colour& colour : wanting[k]->new_colours) {
      const auto known = std::find_if(given.begin(), given.end(), [&](const auto& g) { return g.first == colour.value; });
      if (known != given.end()) {
        out[k].push_back(known->second);
        continue;
      }
      if (given.size() == free.size()) break;
      given.emplace_back(colour.value, free[given.size()]);
      out[k].push_back(given.back().second);
    }
  }
  return free.size();
}

void merge_repeated_entries(mapped_picture& m, std::span<const uint16_t> shared, size_t entries) {
  uint8_t first_of[256];
  for (size_t e = 0; e < entries; ++e) {
    first_of[e] = static_cast<uint8_t>(e);
    for (size_t earlier = 0; earlier < e; ++earlier)
      if (shared[earlier] == shared[e]) {
        first_of[e] = static_cast<uint8_t>(earlier);
        break;
      }
  }
  std::vector<bool> pending(m.indexes.size());
  for (uint32_t at : m.pending) pending[at] = true;
  for (size_t at = 0; at < m.indexes.size(); ++at)
    if (!pending[at] && m.indexes[at] < entries) m.indexes[at] = first_of[m.indexes[at]];
}

std::string lack_of_entries(const new_colour& lacking, size_t new_colours, size_t free_entries,
                            const std::string& others, const std::string& without_files) {
  char shown[16];
  describe_colour(lacking, shown, sizeof shown);
  char text[200];
  std::snprintf(text, sizeof text,
                "pixel (%d, %d) is %s, a colour the picture's colour table does not hold, and no entry is free for it "
                "(%zu new colour%s, %zu free entr%s)",
                lacking.x, lacking.y, shown, new_colours, new_colours == 1 ? "" : "s", free_entries,
                free_entries == 1 ? "y" : "ies");
  if (others.empty())
    return std::string(text) +
           ": its pixels use the others; use colours the table holds, or keep the palette's order to change "
           "entries in place";
  std::string reason = std::string(text) + ": the table is shared with " + others +
                       ", whose pixels use the other entries; keep the palette's order to change entries in place (" +
                       others + " then shows the change too), or use colours the table holds";
  if (!without_files.empty())
    reason += ", or give the file of " + without_files + " too, so that entries that repeat others can be freed";
  return reason;
}

std::string lack_once_changed(const new_colour& lacking, const std::string& changers) {
  char shown[16];
  describe_colour(lacking, shown, sizeof shown);
  char text[120];
  std::snprintf(text, sizeof text, "pixel (%d, %d) is %s, a colour the picture's colour table does not hold", lacking.x,
                lacking.y, shown);
  return std::string(text) + " once " + changers + " changes the colour table the pictures share";
}
