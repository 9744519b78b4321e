#include "archive/catalogue.h"

#include <cstring>
#include <memory>

#include "archive/entry_numbers.h"
#include "archive/tim.h"
#include "context/out_name.h"
#include "stream/cache_stream.h"

int64_t picture_pixel_bytes(const catalogue_picture& picture) {
  const int64_t row_bytes = picture.bits == 4 ? picture.width / 2 : picture.width;
  return row_bytes * picture.height;
}

int64_t picture_bytes_needed(const catalogue_picture& picture) {
  return picture_pixel_bytes(picture) + picture.colours * 2;
}

// How many of `length` bytes from `at` lie inside an archive of `size` bytes.
static int64_t held_of(int64_t at, int64_t length, int64_t size) {
  if (at >= size) return 0;
  return at + length <= size ? length : size - at;
}

static void add_picture(archive_catalogue* catalogue, catalogue_picture picture) {
  if (picture.width < 0 || picture.width > max_picture_width || picture.height < 0 ||
      picture.height > max_picture_height)
    return;
  picture.bytes_held = held_of(picture.pixels_at, picture_pixel_bytes(picture), catalogue->size) +
                       held_of(picture.table_at, picture.colours * 2, catalogue->size);
  catalogue->pictures.push_back(picture);
}

// Raw records lie back to back: each starts where the one before ended.
static void read_records(archive_catalogue* catalogue, const archive_layout& layout) {
  const int64_t record = record_bytes(layout);
  const bool hito = layout.kind == layout_kind::hito_records;
  catalogue->layout_reads = record * layout.records;
  catalogue->pictures.reserve(static_cast<size_t>(layout.records) * (hito ? 2 : 1));
  for (int i = 0; i < layout.records; ++i) {
    catalogue_picture first;
    first.table_at = record * i;
    first.pixels_at = first.table_at + layout.colours * 2;
    first.number = hito ? 2 * i : i;
    first.entry = i;
    first.width = layout.width;
    first.height = layout.height;
    first.bits = layout.colours == 16 ? 4 : 8;
    first.colours = static_cast<uint16_t>(layout.colours);
    add_picture(catalogue, first);
    if (!hito) continue;
    // Both pictures of a record share its colours.
    catalogue_picture second = first;
    second.pixels_at = first.pixels_at + picture_pixel_bytes(first);
    second.number = 2 * i + 1;
    second.width = hito_second_width;
    second.height = hito_second_height;
    second.loads_table = false;
    add_picture(catalogue, second);
  }
}

// The pictures of one TIM, one per colour table: the first drawn, the later
// ones the same pixels in their own colours. `number_of(table)` names each.
template <typename Numbering>
static void add_tim_pictures(archive_catalogue* catalogue, const tim_header& tim, int entry, Numbering number_of) {
  const int pictures = tim_picture_count(tim);
  for (int table = 0; table < pictures; ++table) {
    catalogue_picture p;
    p.pixels_at = tim.pixels_at;
    p.table_at = tim_table_at(tim, table);
    p.number = number_of(table);
    p.entry = entry;
    p.table = table;
    p.width = tim.width;
    p.height = tim.height;
    p.bits = tim.colours == 16 ? 4 : 8;
    p.colours = static_cast<uint16_t>(tim.colours);
    p.draws = table == 0;
    add_picture(catalogue, p);
  }
}

// Reads the header of a TIM at `at`; false for a record that is no supported TIM.
static bool tim_at(const archive_catalogue* catalogue, int64_t at, tim_header* tim) {
  cache_stream& via = *catalogue->reader;
  return via.seek(catalogue->stream, at, 0) == 0 && read_tim_header(via, catalogue->stream, tim);
}

// How far the layout reads at an entry: a TIM to its last pixel byte; at an
// entry past the archive's end, the TIM header it looks for there. An entry
// inside the archive that holds no TIM counts for nothing: layouts hold such
// records on purpose.
constexpr int64_t tim_header_bytes = 20;

static void note_entry(archive_catalogue* catalogue, int entry, int64_t at, const tim_header* tim) {
  catalogue->entry_holds_tim[entry] = tim != nullptr;
  if (at >= catalogue->size) ++catalogue->entries_past_end;
  const int64_t reads = tim ? tim_end(*tim) : at >= catalogue->size ? at + tim_header_bytes : at;
  if (reads > catalogue->layout_reads) catalogue->layout_reads = reads;
}

// A lone picture takes the archive's name; a TIM of several tables numbers
// its pictures from 0.
static void read_single_tim(archive_catalogue* catalogue) {
  catalogue->entries = 1;
  tim_header tim;
  const bool found = tim_at(catalogue, 0, &tim);
  note_entry(catalogue, 0, 0, found ? &tim : nullptr);
  if (!found) return;
  const bool numbered = tim.declared_tables > 1;
  add_tim_pictures(catalogue, tim, 0, [&](int table) { return numbered ? table : -1; });
}

// Entry i's first picture is number i; the numbers of the extra pictures of a
// TIM with several colour tables depend on what the later entries hold, so
// every entry's header is read first.
static void read_tim_table(archive_catalogue* catalogue, const tim_table& table) {
  catalogue->entries = table.entries;
  int pictures[max_tim_entries] = {};
  tim_header headers[max_tim_entries];
  for (int i = 0; i < table.entries; ++i) {
    const bool found = tim_at(catalogue, table.offsets[i], &headers[i]);
    note_entry(catalogue, i, table.offsets[i], found ? &headers[i] : nullptr);
    if (found) pictures[i] = tim_picture_count(headers[i]);
  }
  entry_numbering plan;
  plan_entry_numbers(pictures, table.entries, &plan);
  for (int i = 0; i < table.entries; ++i) {
    if (!catalogue->entry_holds_tim[i]) continue;
    add_tim_pictures(catalogue, headers[i], i, [&](int t) { return entry_picture_number(&plan, i, t); });
  }
}

bool catalogue_open(cache_stream& reader, const char* path, const archive_layout& layout,
                    archive_catalogue* catalogue, int* error) {
  *catalogue = archive_catalogue{};
  std::snprintf(catalogue->path, sizeof catalogue->path, "%s", path);
  auto parts = std::make_unique<path_parts>();  // holds a host-sized directory
  split_path(path, parts.get());
  std::memcpy(catalogue->name, parts->name, sizeof catalogue->name);
  std::memcpy(catalogue->ext, parts->ext, sizeof catalogue->ext);
  catalogue->layout = &layout;
  catalogue->reader = &reader;
  catalogue->stream = reader.open(path, "rb-", error);
  if (!catalogue->stream) return false;
  if (reader.seek(catalogue->stream, 0, SEEK_END) == 0) catalogue->size = reader.tell(catalogue->stream);
  if (catalogue->size < 0) catalogue->size = 0;
  switch (layout.kind) {
    case layout_kind::colour_records:
    case layout_kind::hito_records:
      read_records(catalogue, layout);
      break;
    case layout_kind::single_tim:
      read_single_tim(catalogue);
      break;
    case layout_kind::tim_table:
      read_tim_table(catalogue, *layout.entries);
      break;
  }
  return true;
}

void catalogue_close(archive_catalogue* catalogue) {
  if (catalogue->stream) catalogue->reader->close(catalogue->stream);
  catalogue->stream = nullptr;
}

void picture_name(const archive_catalogue& catalogue, const catalogue_picture& picture, char* out,
                  const char* extension) {
  picture_file_name(catalogue.name, picture.number, out, extension);
}
