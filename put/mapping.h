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
  // The colour table the file is mapped onto: 16 or 256 PlayStation colours,
  // bit 15 as is (the stored one, or as files sharing it change it).
  std::span<const uint16_t> table;
  // Its W x H index pixels as the converter reads them, top row first.
  std::span<const uint8_t> indexes;
  // Bytes of its pixels and of its table that the archive holds (a cut-short
  // archive holds fewer; the converter reads the rest as zero).
  size_t pixel_bytes_held = SIZE_MAX;
  size_t table_bytes_held = SIZE_MAX;
};

// A colour that a file's pixels show and the table does not hold: it takes an
// entry of the table that no picture shown in the table uses.
struct new_colour {
  uint16_t value = 0;  // 0x0000 transparent, else the nearest 15 bits (black with bit 15 set)
  int x = 0;           // its first pixel, in the file's rows
  int y = 0;
  rgb shown;           // the file's colour there
};

// A picture file in the archive's terms.
struct mapped_picture {
  // W x H, top row first. Where `pending`, the number of the pixel's new
  // colour until settle_new_colours gives it its entry.
  std::vector<uint8_t> indexes;
  // The table mapped onto, with the entries an in-place file changes and, once
  // settled, the entries its new colours take.
  std::vector<uint16_t> table;
  // The file's palette keeps the table's order and changes entries in place
  // (its indexes are taken as they are); else its pixels were mapped by colour.
  bool in_place = false;
  int table_entries_changed = 0;  // in place: entries the file's palette changes
  std::vector<new_colour> new_colours;  // by colour: in the order met
  std::vector<uint32_t> pending;        // offsets in `indexes` of the pixels that show them
  int row_step = 1;                     // file rows a stored row: 2 for a line-doubled file

  bool table_changed() const { return table_entries_changed > 0; }
};

// How a file is to be read.
enum class mapping_way {
  as_the_file_says,  // an indexed file whose palette keeps the table's order in place, else by colour
  by_colour,         // by colour, whatever the file is
};

// Maps `file` (W x 2H with each pair of rows alike, or W x H) onto `stored`.
//
// In place: an indexed file whose palette keeps the stored table's order
// where its pixels show it (each entry they show the stored colour or one the
// table does not hold anywhere, most of them the stored colour) and holds new
// colours gives its indexes (below 16 for a 4-bit picture), and its new
// colours change those entries (the nearest 15 bits, bit 15 kept, black with
// bit 15 set); entries no pixel shows are not read.
//
// By colour (every other file): a pixel whose colour is unchanged keeps its
// index (so duplicate entries stay as they were), any other takes the first
// entry of exactly its colour, else of its nearest 15 bits; a colour the
// table does not hold is a new colour, pending. Transparent (alpha 0) is a
// colour of its own, held by the entries 0x0000, which no opaque pixel ever
// takes; where no pixel of a file is transparent, its alpha says nothing, and
// a black pixel over an entry 0x0000 is unchanged.
//
// Refuses, with the reason, a file of the wrong size, a partly transparent
// pixel, and more new colours than the table has entries; `out` is then
// left empty. What the archive cannot hold is checked once the new colours
// are settled.
put_status map_file(const picture_file& file, const stored_picture& stored, mapping_way way, mapped_picture& out);

// Gives new colour k of `m` the entry `entries[k]`: the entry's value (its
// bit 15 kept where the colour is not black), the pending pixels' index.
// Then refuses, with the reason, whatever the archive cannot take: a change
// to bytes it does not hold, a pixel of the byteless last column of an
// odd-width 4-bit picture that changes.
put_status settle_new_colours(mapped_picture& m, const stored_picture& stored, std::span<const uint8_t> entries);

// The entries of a table of `entries` colours that no index marked in `used`
// takes and whose two bytes the archive holds, in ascending order.
std::vector<uint8_t> free_entries(const bool (&used)[256], size_t entries, size_t table_bytes_held);

// A file alone with its picture, nothing else shown in its table: mapped as
// the file says, its new colours given the entries its own pixels leave
// free, settled. A colour that does not fit is refused.
put_status map_picture(const picture_file& file, const stored_picture& stored, mapped_picture& out);

// Whether a file's colour `c` shows on the PlayStation as `entry` does, as
// the mapping judges it: the same nearest 15 bits, both transparent, or,
// where the file's alpha says nothing (`alpha_speaks` false), black over an
// entry 0x0000.
bool colour_shows_as(rgba c, uint16_t entry, bool alpha_speaks);

// Whether the alpha of `file` says anything: it has alpha and some pixel is
// not opaque.
bool file_alpha_speaks(const picture_file& file);

// "#RRGGBB", or "transparent", for messages.
void describe_colour(const new_colour& colour, char* out, size_t cap);
