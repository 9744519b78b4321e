#include "put/png_rows.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint8_t paeth(uint8_t left, uint8_t up, uint8_t up_left) {
  const int p = left + up - up_left;
  const int to_left = std::abs(p - left);
  const int to_up = std::abs(p - up);
  const int to_up_left = std::abs(p - up_left);
  if (to_left <= to_up && to_left <= to_up_left) return left;
  return to_up <= to_up_left ? up : up_left;
}

// Undoes filter `type` on the `n` bytes of `row`, `prior` being the row above
// as unfiltered (zeros above the first) and `step` the bytes of a pixel;
// false for a type PNG does not define.
bool unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, size_t n, size_t step) {
  switch (type) {
    case 0:
      return true;
    case 1:
      for (size_t i = step; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      return true;
    case 3:
      for (size_t i = 0; i < step && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i] / 2);
      for (size_t i = step; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - step] + prior[i]) / 2);
      return true;
    case 4:
      // Left and up-left are 0 in the first pixel: Paeth gives up.
      for (size_t i = 0; i < step && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      for (size_t i = step; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + paeth(row[i - step], prior[i], prior[i - step]));
      return true;
    default:
      return false;
  }
}

// Sample `i` of a row of samples narrower than a byte, the first in the
// high bits.
unsigned small_sample(const uint8_t* row, uint32_t i, int depth) {
  const uint32_t bit = i * static_cast<uint32_t>(depth);
  return static_cast<unsigned>(row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
}

unsigned be16(const uint8_t* p) { return unsigned{p[0]} << 8 | p[1]; }

// Sample `i` of a row of one-sample pixels, at the row's depth.
unsigned sample(const uint8_t* row, uint32_t i, int depth) {
  if (depth == 16) return be16(row + 2 * size_t{i});
  if (depth == 8) return row[i];
  return small_sample(row, i, depth);
}

void put_rgba(uint8_t* at, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  at[0] = r;
  at[1] = g;
  at[2] = b;
  at[3] = a;
}

// The `count` pixels of one stored row, unfiltered, into `out`, `step`
// bytes apart.
void place_row(const png_header& h, const png_colour_key& key, const uint8_t* row, uint32_t count, uint8_t* out,
               size_t step) {
  const int depth = h.depth;
  const size_t b = depth == 16 ? 2 : 1;  // bytes a sample of 8 bits or more; the first is the high one
  switch (h.colour_type) {
    case png_type_indexed:
      if (depth == 8 && step == 1) std::memcpy(out, row, count);
      else
        for (uint32_t i = 0; i < count; ++i) out[i * step] = static_cast<uint8_t>(sample(row, i, depth));
      return;
    case png_type_grey: {
      const unsigned widen = depth < 8 ? 255 / ((1u << depth) - 1) : 1;
      for (uint32_t i = 0; i < count; ++i) {
        const unsigned v = sample(row, i, depth);
        const auto grey = static_cast<uint8_t>(depth == 16 ? v >> 8 : v * widen);
        put_rgba(out + i * step, grey, grey, grey, key.present && v == key.grey ? 0 : 255);
      }
      return;
    }
    case png_type_grey_alpha:
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = row + 2 * b * i;
        put_rgba(out + i * step, p[0], p[0], p[0], p[b]);
      }
      return;
    case png_type_rgb:
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = row + 3 * b * i;
        const bool keyed = key.present && (b == 2 ? be16(p) == key.red && be16(p + 2) == key.green &&
                                                        be16(p + 4) == key.blue
                                                  : p[0] == key.red && p[1] == key.green && p[2] == key.blue);
        put_rgba(out + i * step, p[0], p[b], p[2 * b], keyed ? 0 : 255);
      }
      return;
    default:  // RGBA
      if (b == 1 && step == 4) {
        std::memcpy(out, row, size_t{count} * 4);
        return;
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = row + 4 * b * i;
        put_rgba(out + i * step, p[0], p[b], p[2 * b], p[3 * b]);
      }
      return;
  }
}

}  // namespace

put_status png_place_rows(const png_header& header, const png_colour_key& key, std::span<uint8_t> data,
                          picture_file& out) {
  const size_t pixel_bytes = static_cast<size_t>(out.pixel_bytes());
  const size_t step = static_cast<size_t>(header.filter_step());
  const std::vector<uint8_t> zeros(header.row_bytes(header.width), 0);  // the row above the first
  uint8_t* at = data.data();
  for (int pass = 0; pass < png_pass_count(header); ++pass) {
    const png_pass p = png_pass_of(header, pass);
    if (p.width == 0) continue;
    const size_t n = header.row_bytes(p.width);
    const uint8_t* prior = zeros.data();
    for (uint32_t y = 0; y < p.height; ++y, at += 1 + n) {
      if (!unfilter(at[0], at + 1, prior, n, step)) {
        if (!header.interlaced)
          return put_status::refuse_f("corrupt PNG: row %u has filter type %u (0 to 4 are defined)", y, at[0]);
        return put_status::refuse_f("corrupt PNG: row %u of Adam7 pass %d has filter type %u (0 to 4 are defined)",
                                    y, pass + 1, at[0]);
      }
      const size_t first = (size_t{p.y0} + size_t{y} * p.dy) * out.row_bytes() + p.x0 * pixel_bytes;
      place_row(header, key, at + 1, p.width, out.pixels.data() + first, p.dx * pixel_bytes);
      prior = at + 1;
    }
  }
  return {};
}
