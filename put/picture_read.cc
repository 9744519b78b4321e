#include "put/picture_read.h"

#include <cstdio>
#include <vector>

#include "put/bmp_reader.h"
#include "put/png_reader.h"

namespace {

put_status system_refusal(host& system, int error) { return put_status::refuse(system.error_text(error)); }

}  // namespace

put_status read_picture_bytes(std::span<const uint8_t> file, picture_file& out) {
  if (looks_like_bmp(file)) return read_bmp(file, out);
  if (looks_like_png(file)) return read_png(file, out);
  return put_status::refuse("neither a BMP nor a PNG file");
}

put_status read_picture_file(host& system, const char* dos_path, picture_file& out) {
  int error = 0;
  FILE* in = system.open_read(dos_path, &error);
  if (!in) return system_refusal(system, error);
  entry_facts facts;
  std::vector<uint8_t> bytes;
  put_status refused;
  if (!system.facts_of(in, &facts)) {
    refused = put_status::refuse("cannot be read");
  } else if (facts.kind != entry_kind::regular) {
    refused = put_status::refuse("not a regular file");
  } else if (facts.size > picture_file_max_bytes) {
    refused = put_status::refuse_f("absurd picture file of %lld bytes", static_cast<long long>(facts.size));
  } else {
    bytes.resize(static_cast<size_t>(facts.size));
    // A file that shrank while read: what there is is read.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    if (std::ferror(in)) refused = put_status::refuse("cannot be read");
  }
  std::fclose(in);
  if (!refused.ok()) return refused;
  return read_picture_bytes(bytes, out);
}
