#include <SDL.h>

#include <cstdio>

#include "platform/pc98/monitor.h"
#include "platform/present/window.h"
#include "platform/present/window_layout.h"
#include "platform/present/window_sdl_events.h"
#include "platform/present/window_sdl_paint.h"
#include "platform/present/window_sdl_video.h"
#include "platform/stdin_keys.h"

// SDL2's video opens when a viewer run looks for its screen (at once where
// the user asked for a window), the window at the first pause that shows the
// monitor; a converter run opens neither. The window stays until the end of
// the run. Until it opens, keys come from standard input; from then on only
// from the window.

constexpr int wait_slice_ms = 1000;  // longest single block of a wait; an event ends it at once

static SDL_Window* window = nullptr;
static bool video_open = false;  // SDL2's video is up on a desktop
static bool window_failed = false;

// Takes every waiting event and brings the window up to date.
static void take_events() {
  window_events_take();
  window_paint_update(window);
}

static bool open_window() {
  // As large as the desktop allows at a whole-number scale.
  SDL_Rect desktop;
  int scale = 1;
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) scale = window_place(desktop.w, desktop.h).scale;
  window = SDL_CreateWindow("datvista", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, monitor_width * scale,
                            monitor_height * scale, SDL_WINDOW_RESIZABLE);
  if (!window) {
    char reason[300];
    std::snprintf(reason, sizeof reason, "the window cannot be opened: %s", SDL_GetError());
    presenter_fail(presenter_fault::display_lost, "DISPLAY", reason);
    window_failed = true;
    return false;
  }
  SDL_SetWindowMinimumSize(window, monitor_width, monitor_height);
  window_paint_reset();
  return true;
}

static void window_show() {
  if (window_failed || (!window && !open_window())) return;
  take_events();
}

static int window_poll_key() {
  if (window_failed) return -1;
  if (!window) return stdin_key_poll();
  take_events();
  return window_key_take();
}

static void window_wait_for_input() {
  if (window_failed) return;
  if (!window) {
    stdin_wait_for_input();
    return;
  }
  if (window_keys_waiting()) return;
  window_events_wait(wait_slice_ms);
}

static bool window_input_ended() {
  if (window_failed) return true;
  if (!window) return stdin_input_ended();
  return window_close_asked() && !window_keys_waiting();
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

// When a viewer run looks for its screen: a display that cannot be opened
// makes it a converter run.
static bool window_open() {
  char why[256];
  if (!video_open) video_open = window_video_open(why, sizeof why);
  return video_open;
}

static const presenter window_presenter = {window_open,           window_show,        window_poll_key,
                                           window_wait_for_input, window_input_ended, window_close};

const presenter* window_presenter_start(bool required, char* why, size_t cap) {
  if (!window_display_named()) {
    std::snprintf(why, cap, "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return nullptr;
  }
  window = nullptr;
  window_failed = false;
  window_events_reset();
  video_open = required && window_video_open(why, cap);
  if (required && !video_open) return nullptr;
  return &window_presenter;
}
