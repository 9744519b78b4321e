#include "put/png_header.h"

#include <initializer_list>

#include "platform/present/png_chunks.h"

namespace {

struct colour_form {
  uint8_t type;
  const char* name;
  int channels;
  unsigned depths;  // bit n set: depth n allowed
  const char* depths_text;
};

constexpr unsigned bits(std::initializer_list<int> depths) {
  unsigned set = 0;
  for (int d : depths) set |= 1u << d;
  return set;
}

constexpr colour_form forms[] = {
    {png_type_grey, "grey", 1, bits({1, 2, 4, 8, 16}), "1, 2, 4, 8 or 16"},
    {png_type_rgb, "RGB", 3, bits({8, 16}), "8 or 16"},
    {png_type_indexed, "indexed", 1, bits({1, 2, 4, 8}), "1, 2, 4 or 8"},
    {png_type_grey_alpha, "grey and alpha", 2, bits({8, 16}), "8 or 16"},
    {png_type_rgba, "RGBA", 4, bits({8, 16}), "8 or 16"},
};

const colour_form* form_of(uint8_t type) {
  for (const colour_form& f : forms)
    if (f.type == type) return &f;
  return nullptr;
}

// The Adam7 grid: where each pass starts and how far apart its pixels lie.
constexpr uint32_t adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

uint32_t pixels_from(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

}  // namespace

int png_header::channels() const {
  const colour_form* f = form_of(colour_type);
  return f ? f->channels : 1;
}

uint64_t png_header::row_bytes(uint32_t pixels) const {
  return (uint64_t{pixels} * static_cast<uint64_t>(channels()) * depth + 7) / 8;
}

int png_header::filter_step() const {
  const int bits_a_pixel = channels() * depth;
  return bits_a_pixel < 8 ? 1 : bits_a_pixel / 8;
}

uint64_t png_header::image_data_bytes() const {
  uint64_t total = 0;
  for (int pass = 0; pass < png_pass_count(*this); ++pass) {
    const png_pass p = png_pass_of(*this, pass);
    if (p.width != 0) total += (1 + row_bytes(p.width)) * p.height;
  }
  return total;
}

int png_pass_count(const png_header& header) { return header.interlaced ? 7 : 1; }

png_pass png_pass_of(const png_header& header, int pass) {
  if (!header.interlaced) return png_pass{0, 0, 1, 1, header.width, header.height};
  const uint32_t* grid = adam7[pass];
  png_pass p{grid[0], grid[1], grid[2], grid[3], pixels_from(header.width, grid[0], grid[2]),
             pixels_from(header.height, grid[1], grid[3])};
  if (p.width == 0 || p.height == 0) p.width = p.height = 0;
  return p;
}

put_status read_png_header(std::span<const uint8_t> fields, png_header& out) {
  out = png_header{};
  out.width = png_get_be32(fields.data());
  out.height = png_get_be32(fields.data() + 4);
  out.depth = fields[8];
  out.colour_type = fields[9];
  const colour_form* form = form_of(out.colour_type);
  if (!form) return put_status::refuse_f("corrupt PNG: colour type %u is none that PNG defines (0, 2, 3, 4, 6)",
                                         out.colour_type);
  if (out.depth > 16 || !(form->depths >> out.depth & 1))
    return put_status::refuse_f("corrupt PNG: %u-bit %s is no PNG form (%s takes %s bits)", out.depth, form->name,
                                form->name, form->depths_text);
  if (fields[10] != 0)
    return put_status::refuse_f("corrupt PNG: compression method %u (0, deflate, is the only one)", fields[10]);
  if (fields[11] != 0) return put_status::refuse_f("corrupt PNG: filter method %u (0 is the only one)", fields[11]);
  if (fields[12] > 1)
    return put_status::refuse_f("corrupt PNG: interlace method %u (0, none, or 1, Adam7)", fields[12]);
  out.interlaced = fields[12] == 1;
  return {};
}
