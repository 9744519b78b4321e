#include "put/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "put/ps_colour.h"
#include "stream/le_bytes.h"

namespace {

constexpr size_t file_header_bytes = 14;
constexpr uint32_t bi_rgb = 0;
constexpr uint32_t bi_rle8 = 1;
constexpr uint32_t bi_rle4 = 2;
constexpr uint32_t bi_bitfields = 3;
constexpr uint32_t bi_jpeg = 4;
constexpr uint32_t bi_png = 5;
constexpr uint32_t bi_alphabitfields = 6;

// Where a colour pixel's channels lie: a mask each (alpha 0: none).
struct channel_masks {
  uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

// What the headers say, checked against the file.
struct bmp_layout {
  int width = 0;
  int height = 0;
  bool top_down = false;
  int bits = 0;
  size_t table_at = 0;
  uint32_t table_entries = 0;  // indexed only
  size_t pixels_at = 0;
  size_t stride = 0;
  channel_masks masks;         // colour only
};

bool header_size_read(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

// One channel of a bit-field pixel as 8 bits: 5 bits widen as the converter
// widens a PlayStation colour, 6 and 7 bits keep their top 5, 8 bits are as
// they are and wider ones keep their top 8.
struct channel {
  int shift = 0;
  int width = 0;  // bits
  uint32_t mask = 0;
  uint8_t of(uint32_t pixel) const {
    const uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
    return widen_5bit(v >> (width - 5));
  }
};

channel channel_of(uint32_t mask) {
  channel c;
  c.mask = mask;
  c.shift = mask ? std::countr_zero(mask) : 0;
  c.width = std::popcount(mask);
  return c;
}

bool contiguous(uint32_t mask) { return mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1); }

put_status check_masks(const channel_masks& m, int bits) {
  const uint32_t all = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const uint32_t masks[4] = {m.red, m.green, m.blue, m.alpha};
  uint32_t seen = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == 3 && masks[i] == 0) break;
    if (!contiguous(masks[i]) || (masks[i] & ~all) || (masks[i] & seen))
      return put_status::refuse_f("corrupt BMP: bit fields red %08" PRIX32 ", green %08" PRIX32 ", blue %08" PRIX32
                                  ", alpha %08" PRIX32 " do not fit a %d-bit pixel",
                                  m.red, m.green, m.blue, m.alpha, bits);
    seen |= masks[i];
  }
  const int narrowest = std::min({std::popcount(m.red), std::popcount(m.green), std::popcount(m.blue)});
  if (narrowest < 5)
    return put_status::refuse_f("%d-bit BMP of %d bits a channel: it cannot hold the picture's colours: save it with "
                                "5 or 8 bits a channel (R5 G6 B5, X1 R5 G5 B5, 24 or 32 bits in GIMP's BMP export)",
                                bits, narrowest);
  return {};
}

// The compression field and the masks it brings: where they are, and
// whether this depth takes them.
put_status read_compression(std::span<const uint8_t> file, uint32_t header_size, uint32_t compression, int bits,
                            size_t* header_end, channel_masks* masks) {
  const uint8_t* p = file.data();
  switch (compression) {
    case bi_rgb:
      if (bits == 16) *masks = channel_masks{0x7C00, 0x03E0, 0x001F, 0};
      if (bits == 24 || bits == 32) *masks = channel_masks{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
      return {};
    case bi_rle8:
    case bi_rle4:
      return put_status::refuse_f("RLE-compressed BMP (%s): save it uncompressed (GIMP: untick Run-Length Encoded "
                                  "in its BMP export; ImageMagick: -compress None)",
                                  compression == bi_rle8 ? "RLE8" : "RLE4");
    case bi_bitfields:
    case bi_alphabitfields: {
      if (bits != 16 && bits != 32)
        return put_status::refuse_f("corrupt BMP: bit fields in a %d-bit BMP (only 16- and 32-bit ones hold them): "
                                    "save it uncompressed",
                                    bits);
      // After a 40-byte header the masks follow it; longer headers hold them.
      const size_t at = file_header_bytes + 40;
      const size_t words = compression == bi_alphabitfields || header_size >= 56 ? 4 : 3;
      if (header_size == 40) *header_end = at + 4 * words;
      if (file.size() < at + 4 * words)
        return put_status::refuse_f("truncated BMP: its bit fields end at byte %zu, the file has %zu", at + 4 * words,
                                    file.size());
      *masks = channel_masks{read_le32(p + at), read_le32(p + at + 4), read_le32(p + at + 8),
                             words == 4 ? read_le32(p + at + 12) : 0};
      return check_masks(*masks, bits);
    }
    case bi_jpeg:
    case bi_png:
      return put_status::refuse_f("BMP holding a %s picture: save it uncompressed", compression == bi_jpeg ? "JPEG" : "PNG");
    default:
      return put_status::refuse_f("BMP of unknown compression %" PRIu32 ": save it uncompressed", compression);
  }
}

put_status read_layout(std::span<const uint8_t> file, const picture_size& wanted, bmp_layout& layout) {
  const uint8_t* p = file.data();
  if (file.size() < file_header_bytes + 4)
    return put_status::refuse_f("truncated BMP: %zu bytes, not even a header", file.size());
  const uint32_t header_size = read_le32(p + file_header_bytes);
  if (!header_size_read(header_size))
    return put_status::refuse_f("BMP header of %" PRIu32 " bytes: headers of 40, 52, 56, 108 and 124 bytes are read "
                                "(save it as a Windows BMP)",
                                header_size);
  size_t header_end = file_header_bytes + header_size;
  if (file.size() < header_end)
    return put_status::refuse_f("truncated BMP: its header ends at byte %zu, the file has %zu", header_end, file.size());

  const int32_t width = static_cast<int32_t>(read_le32(p + 18));
  const int32_t height = static_cast<int32_t>(read_le32(p + 22));
  const uint16_t planes = read_le16(p + 26);
  const uint16_t bits = read_le16(p + 28);
  const uint32_t compression = read_le32(p + 30);
  const uint32_t colours_used = read_le32(p + 46);
  if (planes != 1) return put_status::refuse_f("corrupt BMP: %u planes", planes);
  if (width <= 0 || height == 0)
    return put_status::refuse_f("corrupt BMP: size %" PRId32 " x %" PRId32, width, height);
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  if (!picture_size_sensible(width, rows)) return put_status::refuse_f("absurd BMP size %" PRId32 " x %" PRId64, width, rows);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return put_status::refuse_f("%u-bit BMP: 1-, 4- and 8-bit indexed and 16-, 24- and 32-bit colour BMPs are read",
                                bits);
  if (put_status s = read_compression(file, header_size, compression, bits, &header_end, &layout.masks); !s.ok()) return s;
  if (file.size() < header_end)
    return put_status::refuse_f("truncated BMP: its header ends at byte %zu, the file has %zu", header_end, file.size());
  if (!wanted.fits(width, rows)) return refuse_size(width, rows, wanted);

  layout.width = width;
  layout.height = static_cast<int>(rows);
  layout.top_down = height < 0;
  layout.bits = bits;
  layout.table_at = header_end;
  layout.table_entries = 0;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    if (colours_used > most)
      return put_status::refuse_f("corrupt BMP: %" PRIu32 " colours in a %u-bit table", colours_used, bits);
    layout.table_entries = colours_used == 0 ? most : colours_used;
  }
  const size_t table_end = header_end + size_t{layout.table_entries} * 4;
  if (file.size() < table_end)
    return put_status::refuse_f("truncated BMP: its colour table ends at byte %zu, the file has %zu", table_end, file.size());

  layout.pixels_at = read_le32(p + 10);
  if (layout.pixels_at < table_end)
    return put_status::refuse_f("corrupt BMP: its pixels start at byte %zu, inside the headers and colour table (%zu bytes)",
                                layout.pixels_at, table_end);
  layout.stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const uint64_t pixels_end = layout.pixels_at + static_cast<uint64_t>(layout.stride) * static_cast<uint64_t>(rows);
  if (file.size() < pixels_end)
    return put_status::refuse_f("truncated BMP: its pixels end at byte %" PRIu64 ", the file has %zu", pixels_end, file.size());
  return {};
}

// The pixels of an indexed file, each checked against its table: a row is
// taken whole, then its largest index looked at (a loop the compiler makes
// wide), and only a row that fails is searched for its first bad pixel.
put_status read_indexes(const uint8_t* rows, const bmp_layout& layout, picture_file& out) {
  const int bits = layout.bits;
  const unsigned per_byte = 8u / static_cast<unsigned>(bits);
  const unsigned mask = (1u << bits) - 1;
  for (int r = 0; r < layout.height; ++r) {
    const uint8_t* src = rows + static_cast<size_t>(r) * layout.stride;
    const int y = layout.top_down ? r : layout.height - 1 - r;
    uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.row_bytes();
    const int w = layout.width;
    if (bits == 8) {
      std::memcpy(dst, src, static_cast<size_t>(w));
    } else if (bits == 4) {
      for (int x = 0; x + 1 < w; x += 2) {
        dst[x] = static_cast<uint8_t>(src[x / 2] >> 4);
        dst[x + 1] = static_cast<uint8_t>(src[x / 2] & 0x0F);
      }
      if (w % 2) dst[w - 1] = static_cast<uint8_t>(src[w / 2] >> 4);
    } else {
      // The leftmost pixel of a byte is in its high bits.
      for (int x = 0; x < w; ++x) {
        const unsigned place = per_byte - 1 - static_cast<unsigned>(x) % per_byte;
        dst[x] = static_cast<uint8_t>(src[static_cast<unsigned>(x) / per_byte] >> (place * bits) & mask);
      }
    }
    uint8_t largest = 0;
    for (int x = 0; x < w; ++x) largest = std::max(largest, dst[x]);
    if (largest < layout.table_entries) continue;
    for (int x = 0; x < w; ++x)
      if (dst[x] >= layout.table_entries)
        return put_status::refuse_f("pixel (%d, %d) has index %u, past the file's colour table of %" PRIu32 " entries",
                                    x, y, dst[x], layout.table_entries);
  }
  return {};
}

void read_colours(const uint8_t* rows, const bmp_layout& layout, picture_file& out) {
  const int step = layout.bits / 8;
  const channel red = channel_of(layout.masks.red), green = channel_of(layout.masks.green),
                blue = channel_of(layout.masks.blue), alpha = channel_of(layout.masks.alpha);
  const uint32_t alpha_max = layout.masks.alpha >> alpha.shift;
  const bool plain = layout.masks.red == 0x00FF0000 && layout.masks.green == 0x0000FF00 &&
                     layout.masks.blue == 0x000000FF && layout.masks.alpha == 0;
  for (int r = 0; r < layout.height; ++r) {
    const uint8_t* src = rows + static_cast<size_t>(r) * layout.stride;
    const int y = layout.top_down ? r : layout.height - 1 - r;
    uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.row_bytes();
    if (plain) {
      for (int x = 0; x < layout.width; ++x, src += step, dst += 4) {
        dst[0] = src[2];  // stored blue, green, red
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 255;
      }
      continue;
    }
    for (int x = 0; x < layout.width; ++x, src += step, dst += 4) {
      const uint32_t pixel = step == 2 ? read_le16(src) : read_le32(src);
      dst[0] = red.of(pixel);
      dst[1] = green.of(pixel);
      dst[2] = blue.of(pixel);
      uint8_t a = 255;
      if (alpha.mask) {
        const uint32_t v = (pixel & alpha.mask) >> alpha.shift;
        a = v == 0 ? 0 : v == alpha_max ? 255 : static_cast<uint8_t>(std::max<uint32_t>(1, v * 255 / alpha_max));
      }
      dst[3] = a;
    }
  }
}

}  // namespace

bool looks_like_bmp(std::span<const uint8_t> file) { return file.size() >= 2 && file[0] == 'B' && file[1] == 'M'; }

put_status read_bmp(std::span<const uint8_t> file, const picture_size& wanted, picture_file& out) {
  out = picture_file{};
  if (!looks_like_bmp(file)) return put_status::refuse("not a BMP file");
  bmp_layout layout{};
  if (put_status s = read_layout(file, wanted, layout); !s.ok()) return s;

  out.width = layout.width;
  out.height = layout.height;
  out.indexed = layout.bits <= 8;
  out.alpha = layout.masks.alpha != 0;
  const uint8_t* entry = file.data() + layout.table_at;
  out.table.reserve(layout.table_entries);
  for (uint32_t i = 0; i < layout.table_entries; ++i, entry += 4)
    out.table.push_back(rgba{entry[2], entry[1], entry[0], 255});
  out.pixels.resize(out.row_bytes() * static_cast<size_t>(out.height));
  const uint8_t* rows = file.data() + layout.pixels_at;
  if (!out.indexed) {
    read_colours(rows, layout, out);
    return {};
  }
  put_status s = read_indexes(rows, layout, out);
  if (!s.ok()) out = picture_file{};
  return s;
}
