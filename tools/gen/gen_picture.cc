/*
 * Draws labelled test pictures in 4 or 8 bits a pixel, and the colour tables that go with them.
 * Pixels hold only table indexes, so the picture and its table share the entry numbers below:
 * ground, white, frame, then hues. A picture is painted in layers, each over the last: ground,
 * frame, colour bars, then the label scaled to the space left. All drawing ends in one pixel
 * writer that does no bounds check, so the callers keep their rectangles inside the picture.
 */
#include "tools/gen/gen_picture.h"

#include <cctype>
#include <cstring>

#include "stream/le_bytes.h"

constexpr int ground = 0;  // colour entries, as gen_write_clut lays them out
constexpr int white = 1;
constexpr int frame = 2;
constexpr int first_hue_entry = 3;

// A 5 x 7 font of the digits and capital letters, a row a byte (bit 4 the
// left column).
static const uint8_t digit_glyphs[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},      {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},       {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12},
};
static const uint8_t letter_glyphs[26][7] = {
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
    {28, 18, 17, 17, 17, 18, 28}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},
};
constexpr int glyph_width = 5;
constexpr int glyph_height = 7;
constexpr int glyph_step = glyph_width + 1;  // a column of ground between letters

// Lower case has no glyph and gives null, like punctuation; gen_label_of makes capitals first.
static const uint8_t* glyph_of(char c) {
  if (c >= '0' && c <= '9') return digit_glyphs[c - '0'];
  if (c >= 'A' && c <= 'Z') return letter_glyphs[c - 'A'];
  return nullptr;
}

// A colour of the hue ring, 5 bits a channel: full saturation, bright.
static uint16_t hue_colour(int hue) {
  // The hue must not be negative, as % would keep the sign and push channels out of range. Hue 90
  // is sector 1 with rise 30 * 31 / 60 = 15, giving red 16, green 31, blue 0.
  hue %= 360;
  const int sector = hue / 60;
  const int rise = (hue % 60) * 31 / 60;
  int r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = 31, g = rise; break;
    case 1: r = 31 - rise, g = 31; break;
    case 2: g = 31, b = rise; break;
    case 3: g = 31 - rise, b = 31; break;
    case 4: r = rise, b = 31; break;
    default: r = 31, b = 31 - rise; break;
  }
  return static_cast<uint16_t>(r | g << 5 | b << 10);
}

// Writes 2 * colours bytes and takes one value from rng whatever the table's size.
void gen_write_clut(uint8_t* at, int colours, int hue, gen_rng& rng) {
  const uint64_t stp = gen_next(rng);
  for (int i = 0; i < colours; ++i) {
    uint16_t colour;
    if (i == ground) {
      colour = 2 | 2 << 5 | 4 << 10;
    } else if (i == white) {
      colour = 0x7FFF;
    } else if (i == frame) {
      colour = hue_colour(hue + 180);
    } else {
      // Spreads the remaining entries evenly round the ring without repeating the first hue: with
      // 16 colours, entry 15 is at hue + 12 * 360 / 13 = hue + 332.
      colour = hue_colour(hue + (i - first_hue_entry) * 360 / (colours - first_hue_entry));
    }
    // One random bit per entry decides bit 15; the 64 bits repeat in larger tables, as a shift by
    // 64 or more would be undefined.
    if (stp >> (i % 64) & 1) colour |= 0x8000;
    write_le16(at + 2 * i, colour);
  }
}

// A view of the caller's buffer, which it does not own. Rows start row_bytes apart, which may be
// more than the pixels need.
struct canvas {
  uint8_t* pixels;
  int width;
  int height;
  int bits;
  size_t row_bytes;
};

static void put(const canvas& c, int x, int y, int index) {
  uint8_t* row = c.pixels + static_cast<size_t>(y) * c.row_bytes;
  if (c.bits == 8) {
    row[x] = static_cast<uint8_t>(index);
    return;
  }
  uint8_t& byte = row[x / 2];
  // The left pixel of a pair sits in the low four bits, and the neighbour's half is kept. Index 9
  // at x = 5 turns byte 2 of the row from 0x03 into 0x93.
  byte = x % 2 ? static_cast<uint8_t>((byte & 0x0F) | (index & 15) << 4) : static_cast<uint8_t>((byte & 0xF0) | (index & 15));
}

static void fill(const canvas& c, int x0, int y0, int w, int h, int index) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) put(c, x, y, index);
}

// The label as large as fits in the box, centred.
static void draw_label(const canvas& c, int x0, int y0, int w, int h, const char* label) {
  const int length = static_cast<int>(std::strlen(label));
  if (length == 0) return;
  // The last letter needs no gap after it, so four letters take 23 columns.
  const int text_width = length * glyph_step - 1;
  // The tighter direction sets the whole-number scale: four letters in a 100 x 40 box get min(100
  // / 23, 40 / 7) = 4.
  int scale = w / text_width < h / glyph_height ? w / text_width : h / glyph_height;
  // A box too small for the label at scale 1 gets none.
  if (scale < 1) return;
  const int left = x0 + (w - text_width * scale) / 2;
  const int top = y0 + (h - glyph_height * scale) / 2;
  for (int i = 0; i < length; ++i) {
    const uint8_t* glyph = glyph_of(label[i]);
    // An unknown character still takes up its cell, left blank.
    if (!glyph) continue;
    for (int gy = 0; gy < glyph_height; ++gy)
      for (int gx = 0; gx < glyph_width; ++gx)
        if (glyph[gy] >> (glyph_width - 1 - gx) & 1)
          fill(c, left + (i * glyph_step + gx) * scale, top + gy * scale, scale, scale, white);
  }
}

void gen_draw_picture(uint8_t* pixels, int width, int height, int bits, size_t row_bytes, const char* label) {
  const canvas c{pixels, width, height, bits, row_bytes};
  const int colours = bits == 8 ? 256 : 16;
  fill(c, 0, 0, width, height, ground);
  // A frame one pixel wide on small pictures, two on the others.
  const int border = width >= 32 && height >= 32 ? 2 : 1;
  // With no room inside the frame, the whole picture takes the frame colour; past this point the
  // inner sizes are at least 1.
  if (width <= 2 * border || height <= 2 * border) {
    fill(c, 0, 0, width, height, frame);
    return;
  }
  fill(c, 0, 0, width, border, frame);
  fill(c, 0, height - border, width, border, frame);
  fill(c, 0, 0, border, height, frame);
  fill(c, width - border, 0, border, height, frame);
  const int inner_x = border, inner_w = width - 2 * border;
  int inner_y = border, inner_h = height - 2 * border;
  // The bars: a sixth of the height at the bottom, every entry in turn.
  const int bars_h = inner_h >= 12 ? inner_h / 6 : 0;
  // The leftmost column is entry 0 and the rightmost the last entry; an area narrower than the
  // table skips some between. The inner_w test avoids dividing by zero when one column is left.
  for (int x = 0; x < inner_w && bars_h > 0; ++x)
    fill(c, inner_x + x, inner_y + inner_h - bars_h, 1, bars_h, inner_w > 1 ? x * (colours - 1) / (inner_w - 1) : 0);
  // Taken off before the margin is worked out, so the label stays above the bars.
  inner_h -= bars_h;
  // A margin around the label.
  const int margin = inner_h >= 16 ? inner_h / 8 : 0;
  draw_label(c, inner_x + margin, inner_y + margin, inner_w - 2 * margin, inner_h - 2 * margin, label);
}

// Stops at the first dot or when cap is reached, so cap must be at least 1 for the closing zero:
// "slide1.dat" gives SLIDE1, or SLI with cap 4.
void gen_label_of(const char* name, char* label, size_t cap) {
  size_t n = 0;
  for (; name[n] && name[n] != '.' && n + 1 < cap; ++n)
    label[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
  label[n] = 0;
}
