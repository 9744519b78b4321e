#include "put/bmp_reader.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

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

// The masks of pixels stored as blue, green, red (and a fourth byte).
constexpr uint32_t plain_red = 0x00FF0000;
constexpr uint32_t plain_green = 0x0000FF00;
constexpr uint32_t plain_blue = 0x000000FF;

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
};

// Where the three colour masks of a bit-field BMP lie, and whether the file
// holds them.
put_status check_masks(std::span<const uint8_t> file, uint32_t header_size, size_t* masks_end) {
  const size_t at = file_header_bytes + 40;
  *masks_end = at;
  if (header_size == 40) *masks_end = at + 12;  // the masks follow a short header
  if (file.size() < at + 12) return put_status::refuse_f("truncated BMP: its bit fields end at byte %zu, the file has %zu", at + 12, file.size());
  const uint32_t red = read_le32(file.data() + at);
  const uint32_t green = read_le32(file.data() + at + 4);
  const uint32_t blue = read_le32(file.data() + at + 8);
  if (red != plain_red || green != plain_green || blue != plain_blue)
    return put_status::refuse_f("BMP bit fields red %08" PRIX32 ", green %08" PRIX32 ", blue %08" PRIX32
                                     ": only the plain 8-bit fields 00FF0000, 0000FF00, 000000FF are read",
                                     red, green, blue);
  return {};
}

put_status check_compression(std::span<const uint8_t> file, uint32_t header_size, uint32_t compression,
                             size_t* header_end) {
  switch (compression) {
    case bi_rgb:
      return {};
    case bi_rle8:
    case bi_rle4:
      return put_status::refuse_f("RLE-compressed BMP (%s): save it uncompressed",
                                       compression == bi_rle8 ? "RLE8" : "RLE4");
    case bi_bitfields:
    case bi_alphabitfields: {
      size_t masks_end;
      put_status masks = check_masks(file, header_size, &masks_end);
      // An alpha mask is a fourth word after a short header; it does not count.
      if (header_size == 40) *header_end = masks_end + (compression == bi_alphabitfields ? 4 : 0);
      return masks;
    }
    case bi_jpeg:
    case bi_png:
      return put_status::refuse_f("BMP holding a %s picture: save it uncompressed",
                                       compression == bi_jpeg ? "JPEG" : "PNG");
    default:
      return put_status::refuse_f("BMP of unknown compression %" PRIu32 ": save it uncompressed", compression);
  }
}

put_status read_layout(std::span<const uint8_t> file, bmp_layout& layout) {
  const uint8_t* p = file.data();
  if (file.size() < file_header_bytes + 4)
    return put_status::refuse_f("truncated BMP: %zu bytes, not even a header", file.size());
  const uint32_t header_size = read_le32(p + file_header_bytes);
  if (header_size != 40 && header_size != 108 && header_size != 124)
    return put_status::refuse_f("BMP header of %" PRIu32 " bytes: headers of 40, 108 and 124 bytes are read",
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
  if (width <= 0 || height == 0) return put_status::refuse_f("corrupt BMP: size %" PRId32 " x %" PRId32, width, height);
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  if (!picture_size_sensible(width, rows))
    return put_status::refuse_f("absurd BMP size %" PRId32 " x %" PRId64, width, rows);
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return put_status::refuse_f("%u-bit BMP: 4- and 8-bit indexed and 24- and 32-bit colour BMPs are read",
                                     bits);
  if (put_status s = check_compression(file, header_size, compression, &header_end); !s.ok()) return s;
  if (file.size() < header_end)
    return put_status::refuse_f("truncated BMP: its header ends at byte %zu, the file has %zu", header_end, file.size());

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
  for (int r = 0; r < layout.height; ++r) {
    const uint8_t* src = rows + static_cast<size_t>(r) * layout.stride;
    const int y = layout.top_down ? r : layout.height - 1 - r;
    uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.row_bytes();
    const int w = layout.width;
    if (layout.bits == 8) {
      std::memcpy(dst, src, static_cast<size_t>(w));
    } else {
      // A 4-bit BMP holds the left pixel in the high nibble.
      for (int x = 0; x + 1 < w; x += 2) {
        dst[x] = static_cast<uint8_t>(src[x / 2] >> 4);
        dst[x + 1] = static_cast<uint8_t>(src[x / 2] & 0x0F);
      }
      if (w % 2) dst[w - 1] = static_cast<uint8_t>(src[w / 2] >> 4);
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
  for (int r = 0; r < layout.height; ++r) {
    const uint8_t* src = rows + static_cast<size_t>(r) * layout.stride;
    const int y = layout.top_down ? r : layout.height - 1 - r;
    uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.row_bytes();
    for (int x = 0; x < layout.width; ++x, src += step, dst += 3) {
      dst[0] = src[2];  // stored blue, green, red
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
}

}  // namespace

bool looks_like_bmp(std::span<const uint8_t> file) { return file.size() >= 2 && file[0] == 'B' && file[1] == 'M'; }

put_status read_bmp(std::span<const uint8_t> file, picture_file& out) {
  out = picture_file{};
  if (!looks_like_bmp(file)) return put_status::refuse("not a BMP file");
  bmp_layout layout{};
  if (put_status s = read_layout(file, layout); !s.ok()) return s;

  out.width = layout.width;
  out.height = layout.height;
  out.indexed = layout.bits <= 8;
  const uint8_t* entry = file.data() + layout.table_at;
  out.table.reserve(layout.table_entries);
  for (uint32_t i = 0; i < layout.table_entries; ++i, entry += 4) out.table.push_back(rgb{entry[2], entry[1], entry[0]});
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
