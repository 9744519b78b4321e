#include "platform/dos_dir.h"

// Placeholder until the directory layer lands.
bool dos_find_first(const char*, int, dir_search* search) {
  search->matches.clear();
  search->next = 0;
  search->name = nullptr;
  return false;
}

bool dos_find_next(dir_search*) { return false; }

bool dos_name_matches(const char*, const char*) { return false; }
