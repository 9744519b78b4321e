#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "put/picture_file.h"
#include "put/put_status.h"

// What the archive holds of the picture a file is to replace.
struct stored_picture {
  int width = 0;   // W, in pixels
  int height = 0;  // H, rows as stored (the converter writes 2H)
  int bits = 8;    // 4 or 8
  // Its colour table as stored: 16 or 256 PlayStation colours, bit 15 as is.
  std::span<const uint16_t> table;
  // Its W x H index pixels as the converter reads them, top row first.
  std::span<const uint8_t> indexes;
  // Bytes of its pixels and of its table that the archive holds (a cut-short
  // archive holds fewer; the converter reads the rest as zero).
  size_t pixel_bytes_held = SIZE_MAX;
  size_t table_bytes_held = SIZE_MAX;
};

// A picture file in the archive's terms.
struct mapped_picture {
  std::vector<uint8_t> indexes;  // W x H, top row first
  std::vector<uint16_t> table;   // the table to store (the stored one where nothing changed)
  int table_entries_changed = 0;

  bool table_changed() const { return table_entries_changed > 0; }
};

// Maps `file` (W x 2H with each pair of rows alike, or W x H) onto `stored`.
// An indexed file gives the indexes (below 16 for a 4-bit picture) and, where
// its first entries differ from the stored table's colours, the new colours
// of those entries; entries past the file's table stay. A colour file keeps
// each pixel's index where its colour is unchanged and takes the first entry
// of exactly its colour elsewhere; the table stays. Refuses, with the reason,
// whatever the archive cannot take (a change to bytes it does not hold among
// them); `out` is then left empty.
put_status map_picture(const picture_file& file, const stored_picture& stored, mapped_picture& out);
