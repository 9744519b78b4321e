#include "run/out_name.h"

#include <cstring>

char in_drive[3];
char in_dir[host_path_max];
char in_name[9];
char in_ext[5];
char out_path[out_path_size];

// Placeholder until output naming lands.
void make_out_name(int) {}

void out_name_reset() {
  in_drive[0] = in_dir[0] = in_name[0] = in_ext[0] = 0;
  std::memset(out_path, 0, sizeof out_path);
}
