#include "platform/present/window_sdl_video.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

// Fewer bits a pixel than 15 cannot show the pictures' 256 colours of 16.7
// million, and a palette-indexed display leaves the window black.
constexpr int least_direct_colour_bits = 15;

static const char* setting(host& system, const char* variable) {
  const char* value = system.environment(variable);
  return value && *value ? value : nullptr;
}

// The desktops a window can open on, each named by its variable, in the order
// tried (X11 first, as SDL2 itself prefers: XWayland serves it on Wayland).
struct desktop {
  const char* variable;
  const char* driver;
};
#ifdef _WIN32
// Windows has one desktop, there for every program started on it, named by
// no variable: SDL2's windows driver.
constexpr desktop desktops[] = {{nullptr, "windows"}};
constexpr char unnamed_desktop[] = "the Windows desktop";
#else
constexpr desktop desktops[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};
constexpr char unnamed_desktop[] = "";
#endif

// The desktop as the user is told of it: its variable and value, or its name.
static bool desktop_named(host& system, const desktop& d, char* named, size_t cap) {
  if (!d.variable) {
    std::snprintf(named, cap, "%s", unnamed_desktop);
    return true;
  }
  const char* value = setting(system, d.variable);
  if (value) std::snprintf(named, cap, "%s=%s", d.variable, value);
  return value != nullptr;
}

bool window_display_named(host& system) {
  char named[256];
  for (const desktop& d : desktops) {
    if (desktop_named(system, d, named, sizeof named)) return true;
  }
  return false;
}

// libwayland finds a display's socket in XDG_RUNTIME_DIR unless it is named
// by an absolute path, and where it cannot, says so on standard error itself:
// Wayland is tried only where it can find it. Empty when it can.
static void wayland_cannot_work(host& system, char* why, size_t cap) {
  why[0] = 0;
  const char* name = setting(system, "WAYLAND_DISPLAY");
  if (name && name[0] == '/') return;
  const char* runtime = setting(system, "XDG_RUNTIME_DIR");
  entry_facts folder;
  int error = 0;
  if (!runtime) {
    std::snprintf(why, cap, "XDG_RUNTIME_DIR is not set");
  } else if (runtime[0] != '/' || !system.facts(runtime, true, &folder, &error) ||
             folder.kind != entry_kind::folder) {
    std::snprintf(why, cap, "XDG_RUNTIME_DIR=%s is not a folder", runtime);
  }
}

// Adds `text` to the list in `list` (capacity `cap`), after `separator`.
static void add_to(char* list, size_t cap, const char* separator, const char* text) {
  size_t used = std::strlen(list);
  std::snprintf(list + used, cap - used, "%s%s", used ? separator : "", text);
}

// SDL2's video brought up with `driver` hinted. Libraries below SDL2 write
// lines of their own on standard error where a display cannot be opened
// (libX11 the server's refusal, libwayland its want of XDG_RUNTIME_DIR):
// what they write meanwhile is kept off standard error, and where the video
// does not come up, its first line is the reason in `why` (capacity `cap`).
// Else, where SDL2 says only that x11 is not available, a connection of our
// own says whether the server can be reached; SDL2's error last.
static bool init_video_quietly(host& system, x11_watch& watch, const char* driver, char* why, size_t cap) {
  const bool held = system.hold_error_output();
  bool up = false;
  auto init = [&up] { up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; };
  up = watch.call(init) && up;
  char unreachable[256] = {};
  if (!up && std::strcmp(driver, "x11") == 0) x11_watch::unreachable(unreachable, sizeof unreachable);
  why[0] = 0;
  if (held) {
    const std::string kept = system.release_error_output();
    if (!up) std::snprintf(why, cap, "%s", kept.c_str());
  }
  // The display lost while SDL2 connected says why itself.
  if (!up && !why[0]) {
    const char* reason = watch.lost()        ? watch.status().reason.c_str()
                         : unreachable[0] ? unreachable
                                          : SDL_GetError();
    std::snprintf(why, cap, "%s", reason);
  }
  return up;
}

// Only these drivers are tried, so that SDL2 falls back neither on one that
// shows nothing nor on one that takes over the console; a user's own
// SDL_VIDEODRIVER still goes first. Each display tried and why it could not
// be opened go into `refusal`.
static bool open_desktop_video(host& system, x11_watch& watch, video_refusal* refusal) {
  char reasons[sizeof refusal->reason - 32] = {};  // room for the words around them
  const char* chosen = setting(system, "SDL_VIDEODRIVER");
  for (const desktop& d : desktops) {
    char named[256];
    if (!desktop_named(system, d, named, sizeof named)) continue;
    add_to(refusal->display, sizeof refusal->display, " and ", named);
    char why[256] = {};
    const char* driver = chosen ? chosen : d.driver;
    if (std::strcmp(driver, "wayland") == 0) wayland_cannot_work(system, why, sizeof why);
    if (!why[0]) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, d.driver);
      if (init_video_quietly(system, watch, driver, why, sizeof why)) return true;
    }
    add_to(reasons, sizeof reasons, "; ", why);
  }
  refusal->display_failed = true;
  std::snprintf(refusal->reason, sizeof refusal->reason, "cannot be opened (%s)", reasons);
  return false;
}

static bool is_desktop_driver(const char* driver) {
  for (const desktop& d : desktops) {
    if (std::strcmp(driver, d.driver) == 0) return true;
  }
  return false;
}

// The display SDL2 opened, as the environment names it.
static void name_display(host& system, const char* driver, video_refusal* refusal) {
  for (const desktop& d : desktops) {
    if (std::strcmp(driver, d.driver) == 0 && !desktop_named(system, d, refusal->display, sizeof refusal->display))
      std::snprintf(refusal->display, sizeof refusal->display, "%s=", d.variable);
  }
}

// False, with the reason, where the desktop's pixels cannot take the
// pictures' colours.
static bool shows_the_colours(video_refusal* refusal) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return true;  // nothing known against it
  int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  if (!SDL_ISPIXELFORMAT_INDEXED(mode.format) && bits >= least_direct_colour_bits) return true;
  refusal->display_failed = true;
  char pixels[64];
  if (bits == 0) {
    std::snprintf(pixels, sizeof pixels, "pixels in a format SDL2 cannot draw");
  } else {
    std::snprintf(pixels, sizeof pixels, "%d bits a pixel%s", bits,
                  SDL_ISPIXELFORMAT_INDEXED(mode.format) ? " from a palette" : "");
  }
  std::snprintf(refusal->reason, sizeof refusal->reason,
                "cannot show the pictures' colours (%s; the window needs direct colour of %d bits a pixel or more)",
                pixels, least_direct_colour_bits);
  return false;
}

static bool shut_down(x11_watch& watch) {
  auto quit = [] { SDL_Quit(); };
  watch.call(quit);
  return false;
}

bool window_video_open(host& system, x11_watch& watch, video_refusal* refusal) {
  *refusal = video_refusal{};
  // Ctrl-C in the terminal ends the run as it always did, not as a window event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A viewer that waits for a key is no reason to keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Full screen (F11) stays when another window takes the keyboard.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!open_desktop_video(system, watch, refusal)) return shut_down(watch);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!is_desktop_driver(driver)) {
    *refusal = video_refusal{};
    std::snprintf(refusal->reason, sizeof refusal->reason, "SDL2's video driver %s shows no window on a desktop",
                  driver);
    return shut_down(watch);
  }
  name_display(system, driver, refusal);
  if (!shows_the_colours(refusal)) return shut_down(watch);
  // On X11 the window's pixels go to the server as they are; SDL2 would
  // otherwise pass them through OpenGL, which costs start-up time and memory
  // (and processor time on a software renderer) for a plain copy.
  if (std::strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    watch.watch();
  }
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_EventState(SDL_KEYUP, SDL_IGNORE);
  return true;
}
