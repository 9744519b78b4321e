// libFuzzer target over the readers of edited pictures (BMP, PNG) and their
// mapping onto an archive picture.
//
// The first byte chooses how the rest is taken: bit 0 clear, as a picture
// file (a PNG's chunk checksums are made right first, so that changes reach
// past them); set, as the fields and the raw rows of a PNG that the target
// compresses itself, so that every colour type, depth and filter is reached.
// The second byte chooses the archive picture the file is mapped onto: its
// depth, whether the file is taken as line-doubled, how much of it the
// archive holds, and the seed of its table and current pixels.
//
// Checked beyond the sanitizers: a file read is whole and consistent; a
// mapping gives indexes the picture's table holds, each showing the file's
// colour at its pixel (the file's indexes where its palette is taken in
// place); a pixel whose colour is unchanged keeps its index and its entry
// (mapped by colour); mapping the file again onto the result changes nothing; nothing
// past the bytes held changes; packing and unpacking give the indexes back.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "put/mapping.h"
#include "put/pack.h"
#include "put/picture_read.h"
#include "put/png_reader.h"
#include "put/ps_colour.h"
#include "tools/fuzz/picture_files.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "picture_fuzz: %s\n", what);
  std::abort();
}

void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

using picture_files::append_chunk;
using picture_files::fix_checksums;
using picture_files::write_be32;

// A PNG from fields: width, height (a byte each, plus 1), colour type and
// depth (a byte each, picked from the valid values), interlace, palette
// entries (a byte), the palette's bytes, then raw rows (filter bytes
// included) for the target to compress.
std::vector<uint8_t> png_from_fields(const uint8_t* data, size_t size) {
  static const uint8_t colour_types[] = {0, 2, 3, 4, 6};
  static const uint8_t depths[] = {1, 2, 4, 8, 16};
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 6) return file;
  uint8_t ihdr[13] = {};
  write_be32(ihdr, data[0] + 1u);
  write_be32(ihdr + 4, data[1] + 1u);
  ihdr[8] = depths[data[3] % 5];
  ihdr[9] = colour_types[data[2] % 5];
  ihdr[12] = data[4] & 1;
  append_chunk(file, "IHDR", ihdr, sizeof ihdr);
  const size_t palette_bytes = std::min<size_t>(size_t{data[5]} * 3, size - 6);
  if (palette_bytes) append_chunk(file, "PLTE", data + 6, palette_bytes);
  const uint8_t* rows = data + 6 + palette_bytes;
  const size_t row_bytes = size - 6 - palette_bytes;
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(row_bytes)));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  if (compress(packed.data(), &packed_size, rows, static_cast<uLong>(row_bytes)) != Z_OK) fail("compress");
  append_chunk(file, "IDAT", packed.data(), packed_size);
  append_chunk(file, "IEND", nullptr, 0);
  return file;
}

void check_file(const picture_file& f) {
  check(picture_size_sensible(f.width, f.height), "a size out of bounds was read");
  check(f.pixels.size() == f.row_bytes() * static_cast<size_t>(f.height), "pixels of the wrong length");
  check(f.indexed == !f.table.empty() && f.table.size() <= 256, "a table that does not fit the file");
  if (f.indexed)
    for (uint8_t index : f.pixels) check(index < f.table.size(), "an index past the file's table");
}

// A small generator, so that the archive picture's table and pixels come
// from one seed byte.
struct noise {
  uint32_t state;
  uint32_t next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
};

// The archive picture chosen by `choice`, as the converter would read it.
struct archive_picture {
  std::vector<uint16_t> table;
  std::vector<uint8_t> indexes;
  stored_picture stored;
};

// Snaps a colour file's colours to those a converted picture shows and puts
// the first of them into the table, so that colour files can map.
void table_from_colours(picture_file& f, std::vector<uint16_t>& table) {
  size_t filled = 0;
  for (size_t i = 0; i < f.pixels.size(); i += 4) {
    const rgb c = widen_ps_colour(ps_colour_for(rgb{f.pixels[i], f.pixels[i + 1], f.pixels[i + 2]}, 0));
    f.pixels[i] = c.r;
    f.pixels[i + 1] = c.g;
    f.pixels[i + 2] = c.b;
    f.pixels[i + 3] = f.pixels[i + 3] < 128 ? 0 : 255;
    bool held = false;
    for (size_t k = 0; k < filled && !held; ++k) held = widen_ps_colour(table[k]) == c;
    if (!held && filled < table.size()) table[filled++] = ps_colour_for(c, 0);
  }
}

bool choose_picture(picture_file& f, uint8_t choice, uint8_t seed, archive_picture& a) {
  const int bits = choice & 1 ? 4 : 8;
  const bool doubled = (choice & 2) && f.height % 2 == 0;
  const int width = f.width;
  const int height = doubled ? f.height / 2 : f.height;
  if (int64_t{width} * height > (1 << 18)) return false;  // keeps each input quick
  noise n{seed};
  a.table.resize(bits == 4 ? 16 : 256);
  for (uint16_t& c : a.table) c = static_cast<uint16_t>(n.next());
  // Some pictures take their table from the file's colours.
  if (choice & 4 && f.indexed)
    for (size_t i = 0; i < a.table.size() && i < f.table.size(); ++i) a.table[i] = ps_colour_for(f.table[i].colour(), 0);
  if (choice & 4 && !f.indexed) table_from_colours(f, a.table);
  std::vector<uint8_t> bytes(packed_pixel_bytes(width, height, bits));
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(n.next());
  a.indexes.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  unpack_indexes(bytes, width, height, bits, a.indexes);
  // Where the table came from an indexed file, so do the pixels: such a
  // picture maps unchanged, also when the archive is cut short.
  if (choice & 4 && f.indexed)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool byteless = bits == 4 && width % 2 != 0 && x == width - 1;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        a.indexes[at] = byteless ? 0 : static_cast<uint8_t>(f.row(doubled ? 2 * y : y)[x] & (a.table.size() - 1));
      }
  a.stored.width = width;
  a.stored.height = height;
  a.stored.bits = bits;
  a.stored.table = a.table;
  a.stored.indexes = a.indexes;
  if (choice & 8) a.stored.pixel_bytes_held = bytes.size() * (choice >> 4) / 16;
  if (choice & 8) a.stored.table_bytes_held = a.table.size() * 2 * (choice >> 4) / 16;
  return true;
}

void check_mapping(const picture_file& f, const archive_picture& a, const mapped_picture& m) {
  const stored_picture& s = a.stored;
  const int step = f.height == s.height ? 1 : 2;
  const bool speaks = file_alpha_speaks(f);
  check(m.indexes.size() == a.indexes.size() && m.table.size() == a.table.size(), "a result of the wrong size");
  check(m.pending.empty(), "a new colour left without its entry");
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x);
      const uint8_t index = m.indexes[at];
      check(index < m.table.size() && index < (1u << s.bits), "an index the picture cannot hold");
      if (m.in_place) check(index == f.row(y * step)[x], "an in-place file's index changed");
      check(colour_shows_as(f.colour_at(x, y * step), m.table[index], speaks), "a pixel shows another colour");
      const uint8_t was = a.indexes[at];
      if (!m.in_place && was < a.table.size() && colour_shows_as(f.colour_at(x, y * step), a.table[was], speaks))
        check(index == was && m.table[index] == a.table[index], "an unchanged pixel changed");
    }
  if (!f.indexed) check(!m.in_place, "a colour file taken in place");

  // Mapped again onto the result, the file changes nothing more.
  stored_picture again = s;
  again.table = m.table;
  again.indexes = m.indexes;
  again.pixel_bytes_held = again.table_bytes_held = SIZE_MAX;
  mapped_picture twice;
  const put_status s2 = map_picture(f, again, twice);
  check(s2.ok(), "a file refused where it was just taken");
  check(twice.indexes == m.indexes && twice.table == m.table, "mapping again changed the picture");

  // Nothing past the bytes held changes; packing keeps the indexes.
  std::vector<uint8_t> before(packed_pixel_bytes(s.width, s.height, s.bits));
  std::vector<uint8_t> after(before.size());
  pack_indexes(a.indexes, s.width, s.height, s.bits, before);
  pack_indexes(m.indexes, s.width, s.height, s.bits, after);
  for (size_t i = s.pixel_bytes_held; i < after.size(); ++i) check(after[i] == before[i], "a pixel byte past the end changed");
  std::vector<uint8_t> table_before(a.table.size() * 2), table_after(a.table.size() * 2);
  pack_table(a.table, table_before);
  pack_table(m.table, table_after);
  for (size_t i = s.table_bytes_held; i < table_after.size(); ++i)
    check(table_after[i] == table_before[i], "a table byte past the end changed");
  std::vector<uint8_t> unpacked(m.indexes.size());
  unpack_indexes(after, s.width, s.height, s.bits, unpacked);
  check(unpacked == m.indexes, "packing lost an index");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t how = data[0];
  const uint8_t choice = data[1];
  const uint8_t seed = data[2];
  std::vector<uint8_t> file = how & 1 ? png_from_fields(data + 3, size - 3) : std::vector<uint8_t>(data + 3, data + size);
  if (!(how & 1) && looks_like_png(file)) fix_checksums(file);

  picture_file f;
  const put_status read = read_picture_bytes(file, picture_size{}, f);
  if (!read.ok()) {
    check(read.reason.find('\n') == std::string::npos, "a reason of more than one line");
    check(f.pixels.empty(), "a refused file left pixels");
    return 0;
  }
  check_file(f);
  archive_picture a;
  if (!choose_picture(f, choice, seed, a)) return 0;
  mapped_picture m;
  const put_status mapped = map_picture(f, a.stored, m);
  if (mapped.ok()) check_mapping(f, a, m);
  else check(m.indexes.empty() && mapped.reason.find('\n') == std::string::npos, "a refusal left a result");
  return 0;
}
