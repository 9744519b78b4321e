#include "put/png_reader.h"

#include <libdeflate.h>

#include <cinttypes>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/present/png_chunks.h"
#include "put/png_header.h"
#include "put/png_rows.h"

namespace {

// One chunk as the file holds it.
struct png_chunk {
  size_t at = 0;  // where its length field starts
  uint32_t length = 0;
  char type[5] = {};  // its four letters, '?' for a byte that is none
  std::span<const uint8_t> data;

  bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
  bool critical() const { return (type[0] & 0x20) == 0; }
  bool named_by_letters() const { return std::strchr(type, '?') == nullptr; }
};

bool letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The chunk at `at`, its declared length checked against the bytes that
// follow it before anything of it is read.
put_status chunk_at(std::span<const uint8_t> file, size_t at, png_chunk& chunk) {
  chunk.at = at;
  chunk.length = png_get_be32(file.data() + at);
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = file[at + 4 + static_cast<size_t>(i)];
    chunk.type[i] = letter(c) ? static_cast<char>(c) : '?';
  }
  const size_t left = file.size() - at - png_chunk_overhead;
  if (chunk.length > left)
    return put_status::refuse_f("truncated PNG: its %s chunk at byte %zu claims %" PRIu32 " bytes, %zu follow it",
                                chunk.type, at, chunk.length, left);
  chunk.data = file.subspan(at + 8, chunk.length);
  return {};
}

put_status ends_early() { return put_status::refuse("truncated PNG: the file ends early"); }

// Every chunk's length up to IEND, before any is read: a claim of gigabytes
// is refused whatever comes before it. A file that ends between chunks is
// told by the reading, which says where.
put_status check_chunk_lengths(std::span<const uint8_t> file) {
  png_chunk chunk;
  for (size_t at = sizeof png_signature; file.size() - at >= png_chunk_overhead;
       at += png_chunk_overhead + chunk.length) {
    if (put_status s = chunk_at(file, at, chunk); !s.ok()) return s;
    if (chunk.is("IEND")) break;
  }
  return {};
}

bool crc_holds(const png_chunk& chunk) {
  const uint8_t* type = chunk.data.data() - 4;
  return libdeflate_crc32(0, type, size_t{chunk.length} + 4) == png_get_be32(chunk.data.data() + chunk.length);
}

// Deflate gives at most 1032 bytes for one, so a file of `size` bytes holds
// no more than this many bytes of rows (with room for the smallest files).
uint64_t most_row_bytes_held(size_t size) { return 1032 * static_cast<uint64_t>(size) + 4096; }

put_status check_shape(const png_header& h, size_t file_size, const picture_size& wanted) {
  if (!picture_size_sensible(h.width, h.height))
    return put_status::refuse_f("absurd PNG size %" PRIu32 " x %" PRIu32, h.width, h.height);
  if (!wanted.fits(h.width, h.height)) return refuse_size(h.width, h.height, wanted);
  if ((1 + h.row_bytes(h.width)) * h.height > most_row_bytes_held(file_size))
    return put_status::refuse_f("corrupt PNG: a %" PRIu32 " x %" PRIu32 " picture cannot be held in %zu bytes",
                                h.width, h.height, file_size);
  return {};
}

// What the chunks give the picture.
struct png_parts {
  png_header header;
  bool has_palette = false;
  std::vector<rgba> table;  // indexed: the palette, with the tRNS chunk's alphas
  bool transparency = false;  // a tRNS chunk is taken
  png_colour_key key;
  std::vector<std::span<const uint8_t>> image_data;  // the IDAT chunks' data, in order
};

// A palette of 1 to 256 colours; an indexed picture keeps the entries its
// depth can index, other pictures none (theirs is only a suggestion).
put_status take_palette(const png_chunk& chunk, png_parts& parts) {
  if (parts.has_palette) return put_status::refuse("corrupt PNG: a second PLTE chunk");
  const bool indexed = parts.header.colour_type == png_type_indexed;
  if (chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > 3 * 256) {
    if (!indexed) return {};
    return put_status::refuse_f("corrupt PNG: its PLTE chunk holds %" PRIu32
                                " bytes, not 3 for each of 1 to 256 colours",
                                chunk.length);
  }
  parts.has_palette = true;
  if (!indexed) return {};
  const size_t entries = std::min<size_t>(chunk.length / 3, size_t{1} << parts.header.depth);
  for (size_t i = 0; i < entries; ++i)
    parts.table.push_back(rgba{chunk.data[3 * i], chunk.data[3 * i + 1], chunk.data[3 * i + 2], 255});
  return {};
}

uint16_t key_sample(const uint8_t* at, int depth) {
  const unsigned value = unsigned{at[0]} << 8 | at[1];
  return static_cast<uint16_t>(depth == 16 ? value : value & ((1u << depth) - 1));
}

// The alphas of the first palette entries, or the grey or RGB colour that
// is transparent. A chunk out of place or of the wrong size for the picture
// is passed over, as is one for a picture with an alpha channel.
void take_transparency(const png_chunk& chunk, png_parts& parts) {
  const png_header& h = parts.header;
  const uint8_t* d = chunk.data.data();
  if (h.colour_type == png_type_indexed) {
    if (!parts.has_palette || chunk.length == 0 || chunk.length > parts.table.size()) return;
    for (size_t i = 0; i < chunk.length; ++i) parts.table[i].a = d[i];
  } else if (h.colour_type == png_type_grey && chunk.length == 2) {
    parts.key.grey = key_sample(d, h.depth);
  } else if (h.colour_type == png_type_rgb && chunk.length == 6) {
    parts.key.red = key_sample(d, h.depth);
    parts.key.green = key_sample(d + 2, h.depth);
    parts.key.blue = key_sample(d + 4, h.depth);
  } else {
    return;
  }
  parts.key.present = h.colour_type != png_type_indexed;
  parts.transparency = true;
}

// Walks the chunks from the signature to IEND: the header first (its size
// checked at once), a palette and a transparency chunk before the image
// data, the image data in consecutive chunks. Chunks a picture does not
// need are skipped unread; a critical one unknown here refuses the file.
put_status read_chunks(std::span<const uint8_t> file, const picture_size& wanted, png_parts& parts) {
  enum { before, within, after } image_data = before;
  png_chunk chunk;
  for (size_t at = sizeof png_signature;; at += png_chunk_overhead + chunk.length) {
    if (file.size() - at < png_chunk_overhead) return ends_early();
    if (put_status s = chunk_at(file, at, chunk); !s.ok()) return s;
    const bool first = at == sizeof png_signature;
    if (!chunk.named_by_letters())
      return put_status::refuse_f("corrupt PNG: the chunk at byte %zu has no name of four letters", at);
    if (first != chunk.is("IHDR")) {
      if (first) return put_status::refuse_f("corrupt PNG: it starts with a %s chunk, not IHDR", chunk.type);
      return put_status::refuse_f("corrupt PNG: a second IHDR chunk at byte %zu", at);
    }
    const bool taken = chunk.critical() || chunk.is("tRNS");
    if (taken && !crc_holds(chunk)) return put_status::refuse_f("corrupt PNG: %s: CRC error", chunk.type);
    if (image_data == within && !chunk.is("IDAT")) image_data = after;

    if (chunk.is("IHDR")) {
      if (chunk.length != 13)
        return put_status::refuse_f("corrupt PNG: its IHDR chunk holds %" PRIu32 " bytes, not 13", chunk.length);
      if (put_status s = read_png_header(chunk.data, parts.header); !s.ok()) return s;
      if (put_status s = check_shape(parts.header, file.size(), wanted); !s.ok()) return s;
    } else if (chunk.is("PLTE")) {
      if (image_data != before) return put_status::refuse("corrupt PNG: a PLTE chunk after the image data");
      if (put_status s = take_palette(chunk, parts); !s.ok()) return s;
    } else if (chunk.is("tRNS")) {
      if (image_data == before && !parts.transparency) take_transparency(chunk, parts);
    } else if (chunk.is("IDAT")) {
      if (image_data == after) return put_status::refuse("corrupt PNG: its IDAT chunks are not consecutive");
      if (parts.header.colour_type == png_type_indexed && !parts.has_palette)
        return put_status::refuse("corrupt PNG: an indexed picture without a palette");
      image_data = within;
      parts.image_data.push_back(chunk.data);
    } else if (chunk.is("IEND")) {
      break;
    } else if (chunk.critical()) {
      return put_status::refuse_f("PNG with an unknown critical chunk, %s: save it again as a plain PNG", chunk.type);
    }
  }
  if (parts.image_data.empty()) return put_status::refuse("corrupt PNG: it holds no image data (IDAT)");
  return {};
}

struct decompressor_free {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The image data inflated into `rows`, exactly the size the header implies.
// A single chunk is inflated where it lies; several are joined first (their
// total is at most the file's size).
put_status inflate_image_data(const png_parts& parts, std::span<uint8_t> rows) {
  std::vector<uint8_t> joined;
  std::span<const uint8_t> packed = parts.image_data.front();
  if (parts.image_data.size() > 1) {
    size_t total = 0;
    for (std::span<const uint8_t> d : parts.image_data) total += d.size();
    joined.reserve(total);
    for (std::span<const uint8_t> d : parts.image_data) joined.insert(joined.end(), d.begin(), d.end());
    packed = joined;
  }
  const std::unique_ptr<libdeflate_decompressor, decompressor_free> d(libdeflate_alloc_decompressor());
  if (!d) return put_status::refuse("out of memory reading the PNG");
  size_t inflated = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress(d.get(), packed.data(), packed.size(), rows.data(), rows.size(), &inflated);
  const png_header& h = parts.header;
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
    return put_status::refuse_f("corrupt PNG: its image data holds more than the %zu bytes a %" PRIu32 " x %" PRIu32
                                " picture takes",
                                rows.size(), h.width, h.height);
  if (result != LIBDEFLATE_SUCCESS) return put_status::refuse("corrupt PNG: its image data does not inflate");
  if (inflated != rows.size())
    return put_status::refuse_f("corrupt PNG: its image data ends after %zu of the %zu bytes a %" PRIu32
                                " x %" PRIu32 " picture takes",
                                inflated, rows.size(), h.width, h.height);
  return {};
}

put_status check_indexes(const picture_file& out) {
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = out.row(y);
    for (int x = 0; x < out.width; ++x)
      if (row[x] >= out.table.size())
        return put_status::refuse_f("pixel (%d, %d) has index %u, past the file's palette of %zu entries", x, y,
                                    row[x], out.table.size());
  }
  return {};
}

put_status read_pixels(const png_parts& parts, picture_file& out) {
  const png_header& h = parts.header;
  const size_t rows_bytes = static_cast<size_t>(h.image_data_bytes());
  const auto rows = std::make_unique_for_overwrite<uint8_t[]>(rows_bytes);
  const std::span<uint8_t> data(rows.get(), rows_bytes);
  if (put_status s = inflate_image_data(parts, data); !s.ok()) return s;
  out.width = static_cast<int>(h.width);
  out.height = static_cast<int>(h.height);
  out.indexed = h.colour_type == png_type_indexed;
  out.alpha = parts.transparency || h.colour_type == png_type_grey_alpha || h.colour_type == png_type_rgba;
  out.table = parts.table;
  out.pixels.resize(out.row_bytes() * static_cast<size_t>(out.height));
  if (put_status s = png_place_rows(h, parts.key, data, out); !s.ok()) return s;
  return out.indexed ? check_indexes(out) : put_status{};
}

}  // namespace

bool looks_like_png(std::span<const uint8_t> file) {
  return file.size() >= sizeof png_signature && std::memcmp(file.data(), png_signature, sizeof png_signature) == 0;
}

put_status read_png(std::span<const uint8_t> file, const picture_size& wanted, picture_file& out) {
  out = picture_file{};
  if (!looks_like_png(file)) return put_status::refuse("not a PNG file");
  if (put_status s = check_chunk_lengths(file); !s.ok()) return s;
  png_parts parts;
  put_status s = read_chunks(file, wanted, parts);
  if (s.ok()) s = read_pixels(parts, out);
  if (!s.ok()) out = picture_file{};
  return s;
}
