#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/layout_table.h"
#include "archive/tim_offsets.h"
#include "platform/host/dos_path.h"
#include "stream/cache_stream.h"

// The widest and tallest picture the program shows or writes: a TIM's frame
// buffer limit (1024 16-bit units of 4-bit pixels), and a doubled height that
// still fits 16-bit numbers. The catalogue holds no larger picture.
constexpr int max_picture_width = 4096;
constexpr int max_picture_height = 16383;

// One picture of an archive, as a converter run meets it: where its pixels
// and its colour table lie, and how it is shown.
struct catalogue_picture {
  int64_t pixels_at = 0;   // first pixel byte; rows top to bottom, back to back
  int64_t table_at = 0;    // first byte of the colour table it is shown in
  int64_t bytes_held = 0;  // of its pixel and table bytes, how many the archive holds
  int32_t number = 0;      // names its file; -1: the archive's base name alone
  int32_t entry = 0;       // the record, or the entry of a TIM layout, it comes from
  int32_t table = 0;       // which of its TIM's colour tables (0 the first); 0 in records
  int32_t width = 0;       // in pixels
  int32_t height = 0;      // in rows as stored (its BMP has twice as many)
  uint8_t bits = 8;        // 4: two pixels a byte, the left one in the low nibble; 8: one a byte
  uint16_t colours = 256;  // entries of its colour table: 16 or 256
  bool loads_table = true; // its table is loaded before it; else the one loaded last is its own
  bool draws = true;       // its pixels are drawn; else they are the picture before's, recoloured
};

// An archive read into the list of its pictures, with the stream it was
// read through still open for the pixels (and its EMS copy, where one was made).
struct archive_catalogue {
  char path[host_path_max] = {};  // as the walk built it (DOS form)
  char name[9] = {};              // base name as the path split cuts it: names the pictures
  char ext[5] = {};               // extension with its dot, cut likewise
  const archive_layout* layout = nullptr;
  cache_stream* reader = nullptr;  // the stream it was read through
  FILE* stream = nullptr;
  int64_t size = 0;               // bytes the archive holds
  int64_t layout_reads = 0;       // bytes from its start that its layout reads
  int entries = 0;                // TIM layouts: entries in the table of offsets
  bool entry_holds_tim[max_tim_entries] = {};
  int entries_past_end = 0;       // entries that start at or past the archive's end
  std::vector<catalogue_picture> pictures;
};

// Opens the archive at `path` (DOS form) through `reader`, in mode "rb-",
// and reads `layout`'s pictures from it into `catalogue`. False, with
// *error set, when it cannot be opened; nothing is open then.
bool catalogue_open(cache_stream& reader, const char* path, const archive_layout& layout,
                    archive_catalogue* catalogue, int* error);

// Closes the catalogue's stream, releasing the EMS copy; the list stays.
void catalogue_close(archive_catalogue* catalogue);

// Bytes a picture's pixels take in the archive.
int64_t picture_pixel_bytes(const catalogue_picture& picture);

// Bytes a picture needs: its pixels and its colour table.
int64_t picture_bytes_needed(const catalogue_picture& picture);

// The file name of a picture (room out_name_max + 1), as the converter writes
// it; `extension` (with its dot) for a file of another format.
void picture_name(const archive_catalogue& catalogue, const catalogue_picture& picture, char* out,
                  const char* extension = ".bmp");
