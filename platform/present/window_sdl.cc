#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_exit.h"
#include "platform/key_codes.h"
#include "platform/pc98/monitor.h"
#include "platform/present/window.h"
#include "platform/present/window_layout.h"
#include "platform/present/window_sdl_keys.h"
#include "platform/stdin_keys.h"

// SDL2's video opens when a viewer run looks for its screen (at once where
// the user asked for a window), the window at the first pause that shows the
// monitor; a converter run opens neither. The window stays until the end of
// the run. Until it opens, keys come from standard input; from then on only
// from the window.

constexpr int exit_no_window = 1;
constexpr int wait_slice_ms = 1000;  // longest single block of a wait; an event ends it at once
constexpr int key_queue_size = 256;  // keys beyond it are dropped, like a full keyboard buffer
constexpr int max_bytes_per_pixel = 4;

static SDL_Window* window = nullptr;
static bool video_open = false;  // SDL2's video is up on a desktop
static bool close_asked = false;

// The monitor's picture as last taken, and in the window surface's format.
static uint8_t frame[monitor_frame_bytes];
static bool frame_taken = false;
static uint64_t frame_generation = 0;
static uint8_t converted[monitor_width * monitor_height * max_bytes_per_pixel];
static Uint32 converted_format = SDL_PIXELFORMAT_UNKNOWN;

static bool repaint_needed = false;  // the window's surface must be filled again
static bool update_needed = false;   // the surface must be put on the screen again

static int keys[key_queue_size];
static int key_first = 0;
static int key_count = 0;

static void queue_key(int code) {
  if (key_count == key_queue_size) return;
  keys[(key_first + key_count) % key_queue_size] = code;
  ++key_count;
}

static int take_key() {
  if (key_count == 0) return -1;
  int code = keys[key_first];
  key_first = (key_first + 1) % key_queue_size;
  --key_count;
  return code;
}

// One pixel of `bytes` bytes; the usual desktop format, a 4-byte word, as one
// word (several times quicker than a copy of any length).
static inline void put_pixel(uint8_t* to, const uint8_t* from, int bytes) {
  if (bytes == 4) {
    uint32_t pixel;
    std::memcpy(&pixel, from, 4);
    std::memcpy(to, &pixel, 4);
  } else {
    std::memcpy(to, from, bytes);
  }
}

// Fills the visible part of `surface` with the converted frame at `at`,
// each monitor pixel a square of at.scale pixels.
static void copy_scaled(SDL_Surface* surface, window_placement at) {
  int bytes = surface->format->BytesPerPixel;
  int left = std::max(0, at.x);
  int right = std::min(surface->w, at.x + monitor_width * at.scale);
  int top = std::max(0, at.y);
  int bottom = std::min(surface->h, at.y + monitor_height * at.scale);
  uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
  for (int y = top; y < bottom; ++y) {
    uint8_t* line = pixels + static_cast<size_t>(y) * surface->pitch;
    if (y > top && (y - at.y) % at.scale != 0) {
      // Another line of the same monitor line: the one above again.
      std::memcpy(line + left * bytes, line - surface->pitch + left * bytes, (right - left) * bytes);
      continue;
    }
    const uint8_t* source = converted + static_cast<size_t>((y - at.y) / at.scale) * monitor_width * bytes;
    int column = (left - at.x) / at.scale;
    int run = at.scale - (left - at.x) % at.scale;  // the first column may be cut at the left
    for (int x = left; x < right; ++column, run = at.scale) {
      const uint8_t* pixel = source + column * bytes;
      for (int end = std::min(x + run, right); x < end; ++x) put_pixel(line + x * bytes, pixel, bytes);
    }
  }
}

// Draws the frame into the window, black around it.
static void paint() {
  repaint_needed = false;
  update_needed = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || surface->format->BytesPerPixel > max_bytes_per_pixel) return;
  if (converted_format != surface->format->format) {
    int pitch = monitor_width * surface->format->BytesPerPixel;
    if (SDL_ConvertPixels(monitor_width, monitor_height, SDL_PIXELFORMAT_RGB24, frame, monitor_width * 3,
                          surface->format->format, converted, pitch) != 0) {
      return;
    }
    converted_format = surface->format->format;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  copy_scaled(surface, window_place(surface->w, surface->h));
  SDL_UpdateWindowSurface(window);
}

// Takes the monitor's picture again when it may have changed.
static void take_frame() {
  uint64_t generation = monitor_generation();
  if (frame_taken && generation == frame_generation) return;
  monitor_frame(frame);
  frame_taken = true;
  frame_generation = generation;
  converted_format = SDL_PIXELFORMAT_UNKNOWN;
  repaint_needed = true;
}

// Closing the window is [ESC]; after it no key comes.
static void ask_close() {
  if (!close_asked) queue_key(key_escape);
  close_asked = true;
}

static void handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      // The text a key types comes as the very next event.
      SDL_Event next;
      const char* text = nullptr;
      if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
          next.type == SDL_TEXTINPUT && SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
        text = next.text.text;
      }
      int code = window_key_code(event.key.keysym, text);
      if (code >= 0) queue_key(code);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) update_needed = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) repaint_needed = true;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) ask_close();
      break;
    case SDL_QUIT:
      ask_close();
      break;
    default:
      break;  // text that came without its key press (an input method's) is not taken twice
  }
}

// Takes every waiting event and brings the window up to date.
static void take_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle_event(event);
  take_frame();
  if (repaint_needed) {
    paint();
  } else if (update_needed) {
    update_needed = false;
    SDL_UpdateWindowSurface(window);
  }
}

static void open_window() {
  // As large as the desktop allows at a whole-number scale.
  SDL_Rect desktop;
  int scale = 1;
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) scale = window_place(desktop.w, desktop.h).scale;
  window = SDL_CreateWindow("datvista", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, monitor_width * scale,
                            monitor_height * scale, SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::fprintf(stderr, "datvista: the window cannot be opened: %s\n", SDL_GetError());
    host_exit(exit_no_window);
  }
  SDL_SetWindowMinimumSize(window, monitor_width, monitor_height);
  repaint_needed = true;
}

static void window_show() {
  if (!window) open_window();
  take_events();
}

static int window_poll_key() {
  if (!window) return stdin_key_poll();
  take_events();
  return take_key();
}

static void window_wait_for_input() {
  if (!window) {
    stdin_wait_for_input();
    return;
  }
  if (key_count > 0) return;
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, wait_slice_ms)) handle_event(event);
}

static bool window_input_ended() {
  if (!window) return stdin_input_ended();
  return close_asked && key_count == 0;
}

static void window_close() {
  if (!window) {
    SDL_Quit();
    return;
  }
  // SDL2 wakes its own wait with a message to the window on a second
  // connection; one may still be on its way when the run ends, and were the
  // window destroyed first, the X error it then causes would end the process
  // with status 1. Hidden, the window is off the desktop at once; the end of
  // the process gives back the rest.
  SDL_HideWindow(window);
}

// For sanitizer builds: SDL2 connects to D-Bus (screensaver, input methods),
// and libdbus keeps a buffer of its own until the process ends. Only that is
// let pass, and silently, so that standard error stays the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }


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

// Opens SDL2's video on a desktop the environment names. Only these drivers
// are tried, so that SDL2 falls back neither on one that shows nothing nor on
// one that takes over the console; a user's own SDL_VIDEODRIVER still goes
// first. False with SDL2's reason.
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

// Opens SDL2's video for a window on the desktop; false with the reason in `why`.
static bool open_video(char* why, size_t cap) {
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
  video_open = true;
  return true;
}

// When a viewer run looks for its screen: a display that cannot be opened
// makes it a converter run.
static bool window_open() {
  char why[256];
  return video_open || open_video(why, sizeof why);
}

static const presenter window_presenter = {"window",           window_open,          window_show,
                                           window_poll_key,    window_wait_for_input, window_input_ended,
                                           window_close};

const presenter* window_presenter_start(bool required, char* why, size_t cap) {
  if (!is_set(desktops[0].variable) && !is_set(desktops[1].variable)) {
    std::snprintf(why, cap, "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return nullptr;
  }
  window = nullptr;
  video_open = false;
  close_asked = false;
  frame_taken = false;
  key_first = key_count = 0;
  if (required && !open_video(why, cap)) return nullptr;
  return &window_presenter;
}
