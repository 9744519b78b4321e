#include <cstdio>

#include "platform/present/window.h"

// The build found no window library.
const presenter* window_presenter_start(bool, char* why, size_t cap) {
  std::snprintf(why, cap, "this build has no window (it was built without SDL2)");
  return nullptr;
}
