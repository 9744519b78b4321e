#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "put/mapping.h"

// The entries of one colour table that the pictures shown in it use, and the
// entries given to the colours their files show that the table does not
// hold: only an entry that no pixel of any of those pictures takes, and that
// no file changes in place, is free; a colour that several files show takes
// one entry.
struct table_users {
  size_t entries = 0;  // of the table that pixels can take: 16 for 4-bit pictures
  size_t table_bytes_held = SIZE_MAX;
  bool used[256] = {};

  // `stored` is any of the pictures (its depth, the table bytes the archive
  // holds); `shared` the table as in-place files change it, `archive` as the
  // archive holds it.
  table_users(const stored_picture& stored, std::span<const uint16_t> shared, std::span<const uint16_t> archive);

  // A picture as the archive holds it, or a file as mapped (its pixels that
  // show new colours left out).
  void add_indexes(std::span<const uint8_t> indexes);
  void add_mapped(const mapped_picture& m);

  // Gives the new colours of `wanting` (in order, each file's in its order)
  // free entries in ascending order: entries[k] for wanting[k], shorter where
  // they ran out. The free entries there were.
  size_t give_entries(const std::vector<mapped_picture*>& wanting, std::vector<std::vector<uint8_t>>& entries) const;
};

// Where every picture of a table has a file, and no other picture shows its
// pixels, a pixel may leave an entry that only repeats an earlier one of the
// same value: it takes the earlier, and the later becomes free. Nothing
// shows otherwise, on the PlayStation either.
void merge_repeated_entries(mapped_picture& m, std::span<const uint16_t> shared, size_t entries);

// Why a file's colour finds no free entry: "pixel (3, 4) is #ff0000, a colour
// the picture's colour table does not hold, and no entry is free for it (...)",
// with what would keep the pictures named in `others` (sharing the table)
// whole; `without_files` those of them that have no file.
std::string lack_of_entries(const new_colour& lacking, size_t new_colours, size_t free_entries,
                            const std::string& others, const std::string& without_files);

// The same where the file's colour was held until in-place files (`changers`)
// changed the table.
std::string lack_once_changed(const new_colour& lacking, const std::string& changers);
