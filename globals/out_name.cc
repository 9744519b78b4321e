#include "globals/out_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

char in_drive[3];
char in_dir[host_path_max];
char in_name[9];
char in_ext[5];
char out_path[out_path_size];

void make_out_name(int number) {
  // The name stands behind out_dir: after its last backslash, or after a bare
  // drive ("A:") when it holds none.
  char* place = std::strrchr(out_path, '\\');
  if (place) {
    ++place;
  } else {
    place = out_path + std::min<size_t>(2, std::strlen(out_path));
  }
  size_t room = sizeof out_path - static_cast<size_t>(place - out_path);
  if (number == -1) {
    std::snprintf(place, room, "%s.bmp", in_name);
  } else {
    // Every number keeps all its digits, so no two pictures share a name.
    std::snprintf(place, room, "%.6s%02x.bmp", in_name, static_cast<unsigned>(number));
  }
}

void out_name_reset() {
  in_drive[0] = in_dir[0] = in_name[0] = in_ext[0] = 0;
  std::memset(out_path, 0, sizeof out_path);
}
