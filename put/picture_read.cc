#include "put/picture_read.h"

#include <cstdio>
#include <vector>

#include "put/bmp_reader.h"
#include "put/png_reader.h"

namespace {

// The largest file read for a picture of any size: far above the largest
// picture an archive holds, line-doubled at 32 bits a pixel (16 MB).
constexpr int64_t any_picture_max_bytes = int64_t{64} << 20;

put_status too_large(const picture_size& wanted, int64_t size, int64_t most) {
  if (wanted.any()) return put_status::refuse_f("absurd picture file of %lld bytes", static_cast<long long>(size));
  return put_status::refuse_f("absurd picture file of %lld bytes: a %d x %d picture's file takes at most %lld",
                              static_cast<long long>(size), wanted.width, 2 * wanted.height,
                              static_cast<long long>(most));
}

}  // namespace

put_status read_picture_bytes(std::span<const uint8_t> file, const picture_size& wanted, picture_file& out) {
  if (looks_like_bmp(file)) return read_bmp(file, wanted, out);
  if (looks_like_png(file)) return read_png(file, wanted, out);
  out = picture_file{};
  return put_status::refuse("neither a BMP nor a PNG file");
}

put_status read_picture_file(host& system, const char* dos_path, const picture_size& wanted, picture_file& out) {
  out = picture_file{};
  const int64_t most = wanted.any() ? any_picture_max_bytes : wanted.most_file_bytes();
  int error = 0;
  FILE* in = system.open_read(dos_path, &error);
  if (!in) return put_status::refuse(system.error_text(error));
  entry_facts facts;
  std::vector<uint8_t> bytes;
  put_status refused;
  if (!system.facts_of(in, &facts)) {
    refused = put_status::refuse(system.error_text(EIO));
  } else if (facts.kind != entry_kind::regular) {
    refused = put_status::refuse("not a regular file");
  } else if (facts.size > most) {
    refused = too_large(wanted, facts.size, most);
  } else {
    bytes.resize(static_cast<size_t>(facts.size));
    // A file that shrank while read: what there is is read.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    if (std::ferror(in)) refused = put_status::refuse(system.error_text(EIO));
  }
  std::fclose(in);
  if (!refused.ok()) return refused;
  return read_picture_bytes(bytes, wanted, out);
}
