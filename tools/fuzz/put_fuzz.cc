// libFuzzer target over the whole check of an archive's picture files, as
// --put makes it: several files against one archive, pictures that share a
// colour table (HITO's pairs) or pixels (a TIM's tables), the in-place and
// by-colour mappings, the entries given to new colours, the agreement of
// files that share bytes, the settling of their changes, the summary and the
// copy.
//
// The first byte picks the archive kind: HITO, or one of the layouts of TIM
// images (their pieces placed as fuzz_run.h places them). The next two give
// the length of the archive's part (little-endian); for HITO that part is
// the first record's colour table (512 bytes) and a pattern of pixels
// repeated over its two pictures, so that both lie whole in a short input.
// The rest are picture files, each: a byte picking the picture, a byte
// saying how the file is made, two bytes of length and that many bytes:
//   how & 7: 0 the bytes are the file itself (a PNG's checksums made right);
//   1 as -c writes it (a line-doubled indexed BMP); 2 an indexed PNG at the
//   archive's height with its palette in another order; 3 a 24-bit BMP; 4 an
//   RGBA PNG, alpha 0 where the entry is 0x0000; 5 as -c writes it, some
//   palette entries changed in place; 6 a 16-bit BMP with an alpha bit; 7 an
//   indexed PNG of only the colours shown.
//   The bytes then paint rectangles, four a rectangle: x, y, its size (a
//   nibble each), what it is painted with (an index, or a colour: one the
//   table holds, a new one, transparent).
//
// Checked beyond the sanitizers: every reason is one line; where nothing is
// refused, the copy is the archive with the changes in place, as long as it;
// every picture with a file shows exactly what the file shows, and every
// picture without one converts as before, but those the summary names.

#include <algorithm>
#include <map>
#include <string>

#include "put/archive_check.h"
#include "put/archive_copy.h"
#include "put/mapping.h"
#include "context/out_name.h"
#include "put/pack.h"
#include "put/png_reader.h"
#include "put/picture_read.h"
#include "put/ps_colour.h"
#include "tools/fuzz/fuzz_run.h"
#include "tools/fuzz/picture_files.h"
#include "tests/memory_files_host.h"

namespace {

using picture_files::bytes;

bool puts_back(const archive_layout& layout) {
  return layout.kind == layout_kind::hito_records || layout.kind == layout_kind::single_tim ||
         layout.kind == layout_kind::tim_table;
}

archive_kind kinds[16];
int kinds_read = 0;

void check(bool holds, const char* what) {
  if (!holds) fuzz_run::fail(what, "put_fuzz");
}

// A picture as the archive (or the copy) holds it, as the converter reads it.
struct held_picture {
  std::vector<uint8_t> indexes;
  std::vector<uint16_t> table;
};

held_picture picture_of(const catalogue_picture& p, const std::function<void(int64_t, std::span<uint8_t>)>& read) {
  bytes pixels(packed_pixel_bytes(p.width, p.height, p.bits)), table(size_t{p.colours} * 2);
  read(p.pixels_at, pixels);
  read(p.table_at, table);
  held_picture h;
  h.indexes.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  h.table.resize(p.colours);
  unpack_indexes(pixels, p.width, p.height, p.bits, h.indexes);
  unpack_table(table, h.table);
  return h;
}

// The picture file the input asks for (`how`: the form an editor writes, or
// the input's own bytes), made of picture `p` as the archive holds it.
bytes make_file(const catalogue_picture& p, const held_picture& h, uint8_t how, const uint8_t* data, size_t size) {
  if ((how & 7) == 0) {
    bytes file(data, data + size);
    if (looks_like_png(file)) picture_files::fix_checksums(file);
    return file;
  }
  const int mode = how & 7;
  const bool doubled = mode == 1 || mode == 3 || mode == 5 || (mode == 6 && (how & 8));
  const bool indexed = mode == 1 || mode == 2 || mode == 5 || mode == 7;
  picture_file f;
  f.width = p.width;
  f.height = doubled ? 2 * p.height : p.height;
  f.indexed = indexed;
  // The palette: the table widened, in the order the mode says.
  std::vector<int> order(h.table.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  if (mode == 2) {
    uint32_t state = how * 2654435761u + 1;
    for (size_t i = order.size(); i > 1; --i) {
      state = state * 1103515245u + 12345u;
      std::swap(order[i - 1], order[(state >> 8) % i]);
    }
  }
  std::vector<int> place(order.size());
  for (size_t i = 0; i < order.size(); ++i) place[static_cast<size_t>(order[i])] = static_cast<int>(i);
  auto colour_of = [&](uint16_t entry, bool alpha) {
    const rgb c = widen_ps_colour(entry);
    return rgba{c.r, c.g, c.b, static_cast<uint8_t>(alpha && entry == 0 ? 0 : 255)};
  };
  if (indexed)
    for (int index : order) f.table.push_back(colour_of(h.table[static_cast<size_t>(index)], false));
  f.alpha = mode == 4 || mode == 6;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const uint8_t index = h.indexes[static_cast<size_t>(doubled ? y / 2 : y) * static_cast<size_t>(p.width) +
                                      static_cast<size_t>(x)];
      if (indexed) {
        f.pixels.push_back(static_cast<uint8_t>(place[index]));
      } else {
        const rgba c = colour_of(h.table[index], f.alpha);
        f.pixels.insert(f.pixels.end(), {c.r, c.g, c.b, c.a});
      }
    }
  size_t at = 0;
  if (mode == 5)  // palette entries changed in place: an entry, then a colour's 15 bits
    for (; at + 3 <= size && data[at] != 0xFF; at += 3) {
      const size_t entry = data[at] % f.table.size();
      f.table[entry] = colour_of(static_cast<uint16_t>((data[at + 1] | data[at + 2] << 8) | 0x8000), false);
    }
  for (at += mode == 5; at + 4 <= size; at += 4) {
    const int x0 = data[at] % f.width, y0 = (data[at + 1] % ((f.height + 1) / (doubled ? 2 : 1))) * (doubled ? 2 : 1);
    const int w = (data[at + 2] & 15) + 1, hgt = ((data[at + 2] >> 4) + 1) * (doubled ? 2 : 1);
    const uint8_t value = data[at + 3];
    rgba paint;
    if (value < 128) paint = colour_of(h.table[value % h.table.size()], f.alpha);
    else if (value == 255) paint = rgba{0, 0, 0, 0};
    else paint = rgba{widen_5bit(value & 31), widen_5bit(value * 7 & 31), widen_5bit(value * 13 & 31), 255};
    if (!f.alpha) paint.a = 255;
    for (int y = y0; y < y0 + hgt && y < f.height; ++y)
      for (int x = x0; x < x0 + w && x < f.width; ++x) {
        uint8_t* px = f.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)) *
                                            static_cast<size_t>(f.pixel_bytes());
        if (indexed) {
          px[0] = static_cast<uint8_t>(value % f.table.size());
        } else {
          px[0] = paint.r, px[1] = paint.g, px[2] = paint.b, px[3] = paint.a;
        }
      }
  }
  if (mode == 7) {
    // Only the colours shown, each once, in the order met.
    picture_file shrunk = f;
    shrunk.table.clear();
    std::map<uint32_t, uint8_t> seen;
    for (uint8_t& px : shrunk.pixels) {
      const rgba c = f.table[px];
      const uint32_t key = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      auto [it, fresh] = seen.try_emplace(key, static_cast<uint8_t>(shrunk.table.size()));
      if (fresh) shrunk.table.push_back(c);
      px = it->second;
    }
    f = shrunk;
  }
  if (mode == 2 || mode == 4 || mode == 7) return picture_files::make_png(f);
  return picture_files::make_bmp(f, mode == 6 ? 16 : indexed ? p.bits : 24);
}

// The archive's part of the input as the archive: for HITO the first record
// whole, its pixels the part's pattern repeated.
bytes archive_of(const archive_kind& kind, const uint8_t* data, size_t size) {
  if (kind.layout->kind != layout_kind::hito_records) return bytes(data, data + size);
  bytes archive(static_cast<size_t>(record_bytes(*kind.layout)));
  const size_t table = std::min<size_t>(size, 512);
  std::copy(data, data + table, archive.begin());
  const size_t pattern = size - table;
  for (size_t i = 512; i < archive.size() && pattern > 0; ++i) archive[i] = data[table + (i - 512) % pattern];
  return archive;
}

// The copy as --put writes it (into memory), against the archive with the
// changes in place.
void check_copy(const archive_catalogue& c, const char* path, const archive_changes& changes) {
  host& real = test_io().system;
  memory_files_host copies(real);
  int error = 0;
  FILE* in = real.open_read(path, &error);
  check(in != nullptr, "cannot open the archive");
  bytes archive(static_cast<size_t>(c.size));
  check(std::fread(archive.data(), 1, archive.size(), in) == archive.size(), "archive unread");
  std::rewind(in);
  whole_file out;
  check(copies.create_whole("copy", create_rules{}, &out) == 0, "cannot make the copy");
  check(copy_with_changes(copies, in, out, c.size, changes) == 0, "the copy failed");
  std::fclose(in);
  check(copies.commit(out, &error) == commit_end::placed, "the copy not placed");
  apply_changes(changes, 0, archive);
  check(copies.files["copy"] == archive, "the copy is not the archive with the changes in place");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kinds_read = fuzz_run::kinds_where(puts_back, kinds);
  fuzz_start("put_fuzz", kinds, kinds_read);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz_run;
  if (size < 3) return 0;
  const archive_kind& kind = kinds[data[0] % kinds_read];
  const size_t part = std::min<size_t>(read_le16(data + 1), size - 3);
  const bytes archive = archive_of(kind, data + 3, part);
  char path[600];
  if (!fuzz_prepare(kind, archive.data(), archive.size(), path)) return 0;
  static run_context ctx;
  fuzz_start_run(&ctx);
  archive_catalogue catalogue;
  fuzz_read(&ctx, kind, path, &catalogue);
  const auto read_original = [&catalogue](int64_t at, std::span<uint8_t> out) {
    catalogue.reader->read_at(catalogue.stream, at, out);
  };

  // The picture files, by path "p/NAME", and each picture's offer.
  std::map<std::string, bytes> files;
  std::vector<picture_offer> offers(catalogue.pictures.size());
  std::vector<std::string> names;
  for (const catalogue_picture& p : catalogue.pictures) {
    char name[out_name_max + 1];
    picture_name(catalogue, p, name);
    names.emplace_back(name);
  }
  for (size_t at = 3 + part; at + 4 <= size && !catalogue.pictures.empty();) {
    const size_t picture = data[at] % catalogue.pictures.size();
    const uint8_t how = data[at + 1];
    const size_t length = std::min<size_t>(read_le16(data + at + 2), size - at - 4);
    const catalogue_picture& p = catalogue.pictures[picture];
    if (int64_t{p.width} * p.height <= (1 << 18)) {
      const std::string stem = names[picture].substr(0, names[picture].size() - 4);
      const std::string file = "p/" + stem + ((how & 7) == 2 || (how & 7) == 4 || (how & 7) == 7 ? ".png" : ".bmp");
      files[file] = make_file(p, picture_of(p, read_original), how, data + at + 4, length);
      if (offers[picture].path.empty()) offers[picture].path = file;
      else if (offers[picture].path != file) offers[picture].others.push_back(file);
    }
    at += 4 + length;
  }
  const picture_reader reader = [&](const std::string& file, const picture_size& wanted, picture_file& out) {
    return read_picture_bytes(files.at(file), wanted, out);
  };
  archive_check result;
  std::vector<put_problem> problems;
  check_archive(catalogue, read_original, offers, reader, result, problems);
  const std::string summary = describe_check(result, problems.empty());
  check(summary.find('\n') == std::string::npos, "a summary of more than one line");
  for (const put_problem& problem : problems) check(problem.reason.find('\n') == std::string::npos, "a reason of more than one line");

  if (problems.empty()) {
    check_copy(catalogue, path, result.changes);
    const auto read_copy = [&](int64_t at, std::span<uint8_t> out) {
      read_original(at, out);
      apply_changes(result.changes, at, out);
    };
    for (size_t i = 0; i < catalogue.pictures.size(); ++i) {
      const catalogue_picture& p = catalogue.pictures[i];
      if (p.bytes_held == 0) continue;
      const bool named = std::find(result.changing_with.begin(), result.changing_with.end(), names[i]) !=
                         result.changing_with.end();
      if (named) continue;
      const held_picture now = picture_of(p, read_copy);
      if (offers[i].path.empty()) {
        const held_picture was = picture_of(p, read_original);
        for (size_t at = 0; at < now.indexes.size(); ++at)
          check(now.indexes[at] == was.indexes[at] && now.table[now.indexes[at]] == was.table[was.indexes[at]],
                "a picture without a file changed, and the summary does not name it");
        continue;
      }
      picture_file f;
      check(read_picture_bytes(files.at(offers[i].path), picture_size{p.width, p.height}, f).ok(), "a file that was read is refused now");
      const int step = f.height == p.height ? 1 : 2;
      const bool speaks = file_alpha_speaks(f);
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          const uint8_t index = now.indexes[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
          check(colour_shows_as(f.colour_at(x, y * step), now.table[index], speaks),
                "a picture does not show its file, and the summary does not name it");
        }
    }
  }
  fuzz_close(&catalogue);
  fuzz_end_run("put_fuzz");
  return 0;
}
