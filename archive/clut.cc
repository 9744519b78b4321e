#include "archive/clut.h"

#include "stream/cache_stream.h"
#include "stream/le_bytes.h"

static uint8_t widen_channel(unsigned v) { return static_cast<uint8_t>(v * 255 / 31); }

void clut_colour_to_entry(uint16_t colour, uint8_t entry[4]) {
  entry[0] = widen_channel((colour >> 10) & 31);  // blue
  entry[1] = widen_channel((colour >> 5) & 31);   // green
  entry[2] = widen_channel(colour & 31);          // red
  entry[3] = 0;
}

void read_colour_table(cache_stream& via, FILE* stream, int64_t at, int n, uint8_t* palette) {
  if (n < 0) n = 0;
  if (n > 256) n = 256;
  uint8_t table[512];
  via.seek(stream, at, 0);
  // A table cut short by the end of the archive: the colours it lacks are black.
  via.read_zero_filled(stream, table, static_cast<uint16_t>(n * 2));
  for (int i = 0; i < n; ++i) clut_colour_to_entry(read_le16(table + i * 2), palette + i * 4);
}
