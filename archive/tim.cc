#include "archive/tim.h"

#include "stream/cache_stream.h"
#include "stream/le_bytes.h"

constexpr uint16_t tim_identifier = 0x0010;
constexpr uint16_t tim_flags_4bpp_clut = 8;
constexpr uint16_t tim_flags_8bpp_clut = 9;
constexpr uint32_t clut_block_head = 12;  // length, position and size words before the tables

bool read_tim_header(cache_stream& via, FILE* stream, tim_header* tim) {
  tim->start = via.tell(stream);
  uint8_t head[20];
  if (via.read(head, 1, sizeof head, stream) < sizeof head) return false;
  if (read_le16(head) != tim_identifier || read_le16(head + 2) != 0) return false;
  const uint16_t flags = read_le16(head + 4);
  if (flags != tim_flags_4bpp_clut && flags != tim_flags_8bpp_clut) return false;

  const uint32_t clut_length = read_le32(head + 8);
  tim->colours = flags == tim_flags_4bpp_clut ? 16 : 256;
  tim->declared_tables = read_le16(head + 18);
  const uint32_t table_bytes = static_cast<uint32_t>(tim->colours) * 2;
  tim->held_tables = clut_length >= clut_block_head ? (clut_length - clut_block_head) / table_bytes : 0;

  // The pixel block's size words stand just past the colour block.
  const int64_t size_at = tim->start + 16 + clut_length;
  uint8_t size_words[4];
  if (via.seek(stream, size_at, 0) != 0) return false;
  via.read_zero_filled(stream, size_words, sizeof size_words);
  const int units = read_le16(size_words);
  const int rows = read_le16(size_words + 2);
  if (units < 1 || units > tim_max_units || rows < 1 || rows > tim_max_rows) return false;

  tim->width = flags == tim_flags_4bpp_clut ? units * 4 : units * 2;
  tim->height = rows;
  tim->pixels_at = size_at + 4;
  return true;
}

int tim_picture_count(const tim_header& tim) {
  const uint32_t usable = tim.declared_tables < tim.held_tables ? tim.declared_tables : tim.held_tables;
  return usable > 1 ? static_cast<int>(usable) : 1;
}

int64_t tim_table_at(const tim_header& tim, int table) {
  return tim.start + 20 + static_cast<int64_t>(table) * tim.colours * 2;
}

int64_t tim_end(const tim_header& tim) {
  const int64_t row_bytes = tim.colours == 16 ? tim.width / 2 : tim.width;
  return tim.pixels_at + row_bytes * tim.height;
}
