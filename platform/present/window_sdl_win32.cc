// The window's watcher on Windows, where SDL2's windows driver has no server
// connection to lose and tells a window closed from outside as an event: a
// call into SDL2 simply runs, and the display is lost only where the window
// code says so.
#include "platform/present/window_sdl_x11.h"

x11_watch::~x11_watch() = default;

void x11_watch::lose(const char* reason) {
  if (lost()) return;
  status_.fault = presenter_fault::display_lost;
  status_.what = "the Windows desktop";
  status_.reason = reason;
}

bool x11_watch::call(void (*job)(void*), void* context) {
  if (lost()) return false;
  job(context);
  return !lost();
}

void x11_watch::watch() {}

void x11_watch::track(SDL_Window*) {}

void x11_watch::unreachable(char* why, size_t cap) {
  if (cap > 0) why[0] = 0;
}
