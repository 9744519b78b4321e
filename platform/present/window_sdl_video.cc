#include "platform/present/window_sdl_video.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/present/presenter.h"
#include "platform/present/window_sdl_x11.h"

// Fewer bits a pixel than 15 cannot show the pictures' 256 colours of 16.7
// million, and a palette-indexed display leaves the window black.
constexpr int least_direct_colour_bits = 15;

static const char* setting(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value ? value : nullptr;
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
    if (setting(d.variable)) return true;
  }
  return false;
}

// libwayland finds a display's socket in XDG_RUNTIME_DIR unless it is named
// by an absolute path, and where it cannot, says so on standard error itself:
// Wayland is tried only where it can find it. Empty when it can.
static void wayland_cannot_work(char* why, size_t cap) {
  why[0] = 0;
  const char* name = setting("WAYLAND_DISPLAY");
  if (name && name[0] == '/') return;
  const char* runtime = setting("XDG_RUNTIME_DIR");
  struct stat folder;
  if (!runtime) {
    std::snprintf(why, cap, "XDG_RUNTIME_DIR is not set");
  } else if (runtime[0] != '/' || stat(runtime, &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    std::snprintf(why, cap, "XDG_RUNTIME_DIR=%s is not a folder", runtime);
  }
}

// Adds `text` to the list in `list` (capacity `cap`), after `separator`.
static void add_to(char* list, size_t cap, const char* separator, const char* text) {
  size_t used = std::strlen(list);
  std::snprintf(list + used, cap - used, "%s%s", used ? separator : "", text);
}

static bool video_up = false;
static void init_video() { video_up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

// The first line of what the file `fd` holds, into `out` (capacity `cap`).
static void first_line_of(int fd, char* out, size_t cap) {
  ssize_t got = pread(fd, out, cap - 1, 0);
  out[got > 0 ? got : 0] = 0;
  out[std::strcspn(out, "\r\n")] = 0;
}

// SDL2's video brought up with `driver` hinted. Libraries below SDL2 write
// lines of their own on standard error where a display cannot be opened
// (libX11 the server's refusal, libwayland its want of XDG_RUNTIME_DIR):
// what they write meanwhile is kept off standard error, and where the video
// does not come up, its first line is the reason in `why` (capacity `cap`).
// Else, where SDL2 says only that x11 is not available, a connection of our
// own says whether the server can be reached; SDL2's error last.
static bool init_video_quietly(const char* driver, char* why, size_t cap) {
  std::fflush(stderr);
  int kept = memfd_create("datvista-video-words", MFD_CLOEXEC);
  int saved = kept >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
  bool diverted = saved >= 0 && dup2(kept, STDERR_FILENO) == STDERR_FILENO;
  video_up = false;
  bool up = window_sdl_call(init_video) && video_up;
  char unreachable[256] = {};
  if (!up && std::strcmp(driver, "x11") == 0) window_x11_unreachable(unreachable, sizeof unreachable);
  why[0] = 0;
  if (diverted) {
    dup2(saved, STDERR_FILENO);
    if (!up) first_line_of(kept, why, cap);
  }
  if (saved >= 0) close(saved);
  if (kept >= 0) close(kept);
  // The display lost while SDL2 connected says why itself.
  const presenter_failure& lost = presenter_failed();
  if (!up && !why[0]) {
    const char* reason = lost.fault != presenter_fault::none ? lost.reason : unreachable[0] ? unreachable : SDL_GetError();
    std::snprintf(why, cap, "%s", reason);
  }
  return up;
}

// Only these drivers are tried, so that SDL2 falls back neither on one that
// shows nothing nor on one that takes over the console; a user's own
// SDL_VIDEODRIVER still goes first. Each display tried and why it could not
// be opened go into `refusal`.
static bool open_desktop_video(video_refusal* refusal) {
  char reasons[sizeof refusal->reason - 32] = {};  // room for the words around them
  const char* chosen = setting("SDL_VIDEODRIVER");
  for (const desktop& d : desktops) {
    const char* value = setting(d.variable);
    if (!value) continue;
    char named[256];
    std::snprintf(named, sizeof named, "%s=%s", d.variable, value);
    add_to(refusal->display, sizeof refusal->display, " and ", named);
    char why[256] = {};
    const char* driver = chosen ? chosen : d.driver;
    if (std::strcmp(driver, "wayland") == 0) wayland_cannot_work(why, sizeof why);
    if (!why[0]) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, d.driver);
      if (init_video_quietly(driver, why, sizeof why)) return true;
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
static void name_display(const char* driver, video_refusal* refusal) {
  for (const desktop& d : desktops) {
    const char* value = setting(d.variable);
    if (std::strcmp(driver, d.driver) == 0) {
      std::snprintf(refusal->display, sizeof refusal->display, "%s=%s", d.variable, value ? value : "");
    }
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

static bool shut_down() {
  window_sdl_call(SDL_Quit);
  return false;
}

bool window_video_open(video_refusal* refusal) {
  *refusal = video_refusal{};
  // Ctrl-C in the terminal ends the run as it always did, not as a window event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A viewer that waits for a key is no reason to keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Full screen (F11) stays when another window takes the keyboard.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!open_desktop_video(refusal)) return shut_down();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!is_desktop_driver(driver)) {
    *refusal = video_refusal{};
    std::snprintf(refusal->reason, sizeof refusal->reason, "SDL2's video driver %s shows no window on a desktop",
                  driver);
    return shut_down();
  }
  name_display(driver, refusal);
  if (!shows_the_colours(refusal)) return shut_down();
  // On X11 the window's pixels go to the server as they are; SDL2 would
  // otherwise pass them through OpenGL, which costs start-up time and memory
  // (and processor time on a software renderer) for a plain copy.
  if (std::strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_x11_watch();
  }
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_EventState(SDL_KEYUP, SDL_IGNORE);
  return true;
}
