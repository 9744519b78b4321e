#include "put/picture_read.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/dos_file.h"
#include "put/bmp_reader.h"
#include "put/png_reader.h"

namespace {

// The largest file read for a picture of any size: far above the largest
// picture an archive holds, line-doubled at 32 bits a pixel (16 MB).
constexpr int64_t any_picture_max_bytes = int64_t{64} << 20;

}  // namespace

put_status read_picture_bytes(std::span<const uint8_t> file, const picture_size& wanted, picture_file& out) {
  if (looks_like_bmp(file)) return read_bmp(file, wanted, out);
  if (looks_like_png(file)) return read_png(file, wanted, out);
  out = picture_file{};
  return put_status::refuse("neither a BMP nor a PNG file");
}

put_status read_picture_file(const char* dos_path, const picture_size& wanted, picture_file& out) {
  out = picture_file{};
  const int64_t most = wanted.any() ? any_picture_max_bytes : wanted.most_file_bytes();
  std::vector<uint8_t> bytes;
  int64_t size = 0;
  switch (dos_read_whole(dos_path, most, &bytes, &size)) {
    case whole_read::read:
      return read_picture_bytes(bytes, wanted, out);
    case whole_read::failed:
      return put_status::refuse(dos_error_text(errno));
    case whole_read::not_regular:
      return put_status::refuse("not a regular file");
    case whole_read::too_large:
      break;
  }
  if (wanted.any()) return put_status::refuse_f("absurd picture file of %lld bytes", static_cast<long long>(size));
  return put_status::refuse_f("absurd picture file of %lld bytes: a %d x %d picture's file takes at most %lld",
                              static_cast<long long>(size), wanted.width, 2 * wanted.height,
                              static_cast<long long>(most));
}
