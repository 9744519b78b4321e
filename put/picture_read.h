#pragma once
#include <cstdint>
#include <span>

#include "put/picture_file.h"
#include "put/put_status.h"
#include "platform/host/host.h"

// The largest picture file read, in bytes: far above the largest picture an
// archive holds, line-doubled at 32 bits a pixel (16 MB).
constexpr int64_t picture_file_max_bytes = int64_t{64} << 20;

// Reads a picture file held in memory as its content says: a BMP ("BM") or a
// PNG (its signature), whatever its name; anything else is refused.
put_status read_picture_bytes(std::span<const uint8_t> file, picture_file& out);

// Reads the regular file at the DOS-form path `dos_path` whole, then as
// read_picture_bytes does. A file that cannot be read is refused with the
// system's reason, one larger than picture_file_max_bytes as absurd.
put_status read_picture_file(host& system, const char* dos_path, picture_file& out);
