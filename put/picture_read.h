#pragma once
#include <cstdint>
#include <span>

#include "platform/host/host.h"
#include "put/picture_file.h"
#include "put/picture_size.h"
#include "put/put_status.h"

// Reads a picture file held in memory as its content says: a BMP ("BM") or a
// PNG (its signature), whatever its name; anything else is refused, as is a
// picture not of `wanted`'s size (before its pixels are read).
put_status read_picture_bytes(std::span<const uint8_t> file, const picture_size& wanted, picture_file& out);

// Reads the regular file at the DOS-form path `dos_path` whole, through the
// host, then as read_picture_bytes does. A file that cannot be read is
// refused with the system's reason, one that is no regular file (a FIFO is
// never waited for) as such, and one larger than any editor writes for
// `wanted`'s picture (picture_size::most_file_bytes) as absurd.
put_status read_picture_file(host& system, const char* dos_path, const picture_size& wanted, picture_file& out);
