#include "platform/present/window_sdl_video.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The desktops a window can open on, each named by its variable, in the order
// tried (X11 first, as SDL2 itself prefers: XWayland serves it on Wayland).
struct desktop {
  const char* variable;
  const char* driver;
};
constexpr desktop desktops[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};

bool window_display_named() {
  for (const desktop& d : desktops) {
    if (is_set(d.variable)) return true;
  }
  return false;
}

// Only these drivers are tried, so that SDL2 falls back neither on one that
// shows nothing nor on one that takes over the console; a user's own
// SDL_VIDEODRIVER still goes first.
static bool open_desktop_video() {
  for (const desktop& d : desktops) {
    if (!is_set(d.variable)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, d.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

static bool is_desktop_driver(const char* driver) {
  for (const desktop& d : desktops) {
    if (std::strcmp(driver, d.driver) == 0) return true;
  }
  return false;
}

bool window_video_open(char* why, size_t cap) {
  // Ctrl-C in the terminal ends the run as it always did, not as a window event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A viewer that waits for a key is no reason to keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!open_desktop_video()) {
    std::snprintf(why, cap, "no graphical display that SDL2 can open (%s)", SDL_GetError());
    SDL_Quit();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!is_desktop_driver(driver)) {
    std::snprintf(why, cap, "SDL2's video driver %s shows no window on a desktop", driver);
    SDL_Quit();
    return false;
  }
  // On X11 the window's pixels go to the server as they are; SDL2 would
  // otherwise pass them through OpenGL, which costs start-up time and memory
  // (and processor time on a software renderer) for a plain copy.
  if (std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_EventState(SDL_KEYUP, SDL_IGNORE);
  return true;
}
