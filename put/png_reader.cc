#include "put/png_reader.h"

#include <png.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// libpng reports errors by longjmp. Every call that can fail is made from the
// two functions below that set the jump target, whose locals are plain data;
// the jump never leaves this file, and the callbacks it passes through hold
// nothing to be destroyed. The caller only sees true or false.

namespace {

// Where libpng reads from and what it said; plain data, shared with the
// callbacks.
struct png_source {
  const uint8_t* data;
  size_t size;
  size_t at;
  bool truncated;
  char message[160];
};

void on_error(png_structp png, png_const_charp text) {
  auto* source = static_cast<png_source*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", text);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep into, size_t count) {
  auto* source = static_cast<png_source*>(png_get_io_ptr(png));
  if (source->size - source->at < count) {
    source->truncated = true;
    png_error(png, "the file ends early");
  }
  std::memcpy(into, source->data + source->at, count);
  source->at += count;
}

// What the header says.
struct png_shape {
  png_uint_32 width;
  png_uint_32 height;
  int depth;
  int colour_type;
  int interlace;
  png_colorp palette;
  int palette_entries;
  png_bytep trans_alpha;  // indexed: tRNS alpha of the first entries
  int trans_entries;
  bool trans;             // a tRNS chunk is there
};

bool read_header(png_structp png, png_infop info, png_shape* shape) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, &shape->width, &shape->height, &shape->depth, &shape->colour_type, &shape->interlace,
               nullptr, nullptr);
  shape->palette = nullptr;
  shape->palette_entries = 0;
  shape->trans_alpha = nullptr;
  shape->trans_entries = 0;
  if (shape->colour_type == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &shape->palette, &shape->palette_entries);
  png_color_16p trans_colour = nullptr;
  shape->trans = png_get_tRNS(png, info, &shape->trans_alpha, &shape->trans_entries, &trans_colour) != 0;
  return true;
}

// Sets the transformations that give one index or four colour bytes (red,
// green, blue, alpha) a pixel, then reads every row; false when libpng gave
// up.
bool read_rows(png_structp png, png_infop info, const png_shape* shape, png_bytepp rows, size_t row_bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (shape->colour_type == PNG_COLOR_TYPE_PALETTE) {
    if (shape->depth < 8) png_set_packing(png);
  } else {
    if (shape->depth == 16) png_set_strip_16(png);
    if (!(shape->colour_type & PNG_COLOR_MASK_COLOR)) {
      if (shape->depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      png_set_gray_to_rgb(png);
    }
    if (shape->trans) png_set_tRNS_to_alpha(png);
    if (!(shape->colour_type & PNG_COLOR_MASK_ALPHA) && !shape->trans) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  if (shape->interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row length after conversion");
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Frees libpng's structures however the reading ends.
struct png_reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~png_reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

put_status libpng_refusal(const png_source& source) {
  if (source.truncated) return put_status::refuse("truncated PNG: the file ends early");
  return put_status::refuse(std::string("corrupt PNG: ") + source.message);
}

// Deflate gives at most 1032 bytes for one, so a file of `size` bytes holds
// no more than this many bytes of rows (with room for the smallest files).
uint64_t most_row_bytes_held(size_t size) { return 1032 * static_cast<uint64_t>(size) + 4096; }

put_status check_shape(const png_shape& shape, size_t file_size, const picture_size& wanted) {
  if (!picture_size_sensible(shape.width, shape.height))
    return put_status::refuse_f("absurd PNG size %u x %u", static_cast<unsigned>(shape.width),
                                     static_cast<unsigned>(shape.height));
  if (!wanted.fits(shape.width, shape.height)) return refuse_size(shape.width, shape.height, wanted);
  if (shape.colour_type == PNG_COLOR_TYPE_PALETTE && shape.palette_entries < 1)
    return put_status::refuse("corrupt PNG: an indexed picture without a palette");
  const int channels = shape.colour_type == PNG_COLOR_TYPE_PALETTE ? 1
                       : shape.colour_type == PNG_COLOR_TYPE_GRAY  ? 1
                       : shape.colour_type == PNG_COLOR_TYPE_GA    ? 2
                       : shape.colour_type == PNG_COLOR_TYPE_RGB   ? 3
                                                                   : 4;
  const uint64_t stored_row = (uint64_t{shape.width} * channels * shape.depth + 7) / 8 + 1;
  if (stored_row * shape.height > most_row_bytes_held(file_size))
    return put_status::refuse_f("corrupt PNG: a %u x %u picture cannot be held in %zu bytes",
                                     static_cast<unsigned>(shape.width), static_cast<unsigned>(shape.height),
                                     file_size);
  return {};
}

put_status check_indexes(const picture_file& out) {
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = out.row(y);
    for (int x = 0; x < out.width; ++x)
      if (row[x] >= out.table.size())
        return put_status::refuse_f("pixel (%d, %d) has index %u, past the file's palette of %zu entries", x,
                                         y, row[x], out.table.size());
  }
  return {};
}

uint32_t read_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Every chunk's declared length against the bytes after it, up to IEND:
// libpng would otherwise take a claim of gigabytes at its word (and only
// warn where it cannot hold it). A file that ends between chunks is left to
// libpng, which says where.
put_status check_chunks(std::span<const uint8_t> file) {
  size_t at = 8;
  while (file.size() - at >= 12) {
    const uint32_t length = read_be32(file.data() + at);
    char type[5] = {};
    for (int i = 0; i < 4; ++i) {
      const uint8_t c = file[at + 4 + static_cast<size_t>(i)];
      type[i] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? static_cast<char>(c) : '?';
    }
    const size_t left = file.size() - at - 12;
    if (length > left)
      return put_status::refuse_f("truncated PNG: its %s chunk at byte %zu claims %" PRIu32 " bytes, %zu follow it", type,
                                  at, length, left);
    if (std::memcmp(type, "IEND", 4) == 0) break;
    at += 12 + size_t{length};
  }
  return {};
}

// The chunks libpng knows that a picture put back needs none of: skipped
// unread, as unknown chunks are.
constexpr png_byte ignored_chunks[] =
    "bKGD\0cHRM\0cICP\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int ignored_chunk_count = sizeof ignored_chunks / 5;

}  // namespace

bool looks_like_png(std::span<const uint8_t> file) {
  return file.size() >= 8 && png_sig_cmp(file.data(), 0, 8) == 0;
}

put_status read_png(std::span<const uint8_t> file, const picture_size& wanted, picture_file& out) {
  out = picture_file{};
  if (!looks_like_png(file)) return put_status::refuse("not a PNG file");
  if (put_status s = check_chunks(file); !s.ok()) return s;
  png_source source{file.data(), file.size(), 0, false, {}};
  png_reader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
  if (reader.png) reader.info = png_create_info_struct(reader.png);
  if (!reader.png || !reader.info) return put_status::refuse("out of memory reading the PNG");
  png_set_read_fn(reader.png, &source, on_read);
  // The palette and tRNS are the largest chunks kept; nothing else is.
  png_set_chunk_malloc_max(reader.png, 64u << 10);
  png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, ignored_chunks, ignored_chunk_count);

  png_shape shape;
  if (!read_header(reader.png, reader.info, &shape)) return libpng_refusal(source);
  if (put_status s = check_shape(shape, file.size(), wanted); !s.ok()) return s;

  out.width = static_cast<int>(shape.width);
  out.height = static_cast<int>(shape.height);
  out.indexed = shape.colour_type == PNG_COLOR_TYPE_PALETTE;
  out.alpha = shape.trans || (shape.colour_type & PNG_COLOR_MASK_ALPHA);
  for (int i = 0; i < shape.palette_entries && i < 256; ++i) {
    const uint8_t alpha = shape.trans_alpha && i < shape.trans_entries ? shape.trans_alpha[i] : 255;
    out.table.push_back(rgba{shape.palette[i].red, shape.palette[i].green, shape.palette[i].blue, alpha});
  }
  out.pixels.resize(out.row_bytes() * static_cast<size_t>(out.height));
  std::vector<png_bytep> rows(static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) rows[static_cast<size_t>(y)] = out.pixels.data() + y * out.row_bytes();

  put_status s;
  if (!read_rows(reader.png, reader.info, &shape, rows.data(), out.row_bytes())) s = libpng_refusal(source);
  else if (out.indexed) s = check_indexes(out);
  if (!s.ok()) out = picture_file{};
  return s;
}
