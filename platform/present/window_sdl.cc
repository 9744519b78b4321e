#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/host/caption.h"
#include "platform/pc98/monitor.h"
#include "platform/present/window.h"
#include "platform/present/window_layout.h"
#include "platform/present/window_sdl_events.h"
#include "platform/present/window_sdl_paint.h"
#include "platform/present/window_sdl_video.h"
#include "platform/present/window_sdl_x11.h"
#include "platform/present/window_title.h"

// SDL2's video opens when a viewer run looks for its screen, the window at
// the first pause that shows the monitor; a converter run and the usage text
// open neither. The window stays until the end of the run. Its keys are the
// only ones: standard input is never read, not even before the window opens
// (no key is waiting then). Every call into SDL2 that may talk to the display
// goes through window_sdl_call, so that a lost display ends the run through
// the run's own end.

constexpr int wait_slice_ms = 1000;  // longest single block of a wait; an event ends it at once
static const char window_setting[] = "DATVISTA_SCREEN=window";
static const char no_display[] = "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)";

static SDL_Window* window = nullptr;
static bool video_open = false;  // SDL2's video is up on a desktop
static bool window_required = false;
static char title[sizeof picture_caption::saved + 128];
static picture_caption shown_caption;  // the place the monitor shows, as the last show said

static bool display_failed() { return presenter_failed().fault != presenter_fault::none; }

// Takes every waiting event and brings the window up to date.
static void take_events() {
  window_events_take();
  if (!display_failed()) window_paint_update(window);
}

// Says where the user is, when that changed.
static void update_title() {
  char now[sizeof title];
  window_title(shown_caption, now, sizeof now);
  if (std::strcmp(now, title) == 0) return;
  std::memcpy(title, now, sizeof title);
  SDL_SetWindowTitle(window, title);
}

static void open_window() {
  // As large as the desktop allows at a whole-number scale; on a desktop
  // smaller than the monitor, the monitor scaled down to fit it.
  SDL_Rect desktop;
  window_rect size = {0, 0, monitor_width, monitor_height};
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    size = window_place(desktop.w, desktop.h).picture;
  }
  window_title(shown_caption, title, sizeof title);
  window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                            SDL_WINDOW_RESIZABLE);
  if (!window) {
    char reason[300];
    std::snprintf(reason, sizeof reason, "the window cannot be opened: %s", SDL_GetError());
    presenter_fail(presenter_fault::display_lost, "DISPLAY", reason);
    return;
  }
  window_x11_track(window);
  window_paint_reset();
}

static void show_job() {
  if (!window) open_window();
  if (display_failed()) return;
  update_title();
  take_events();
}

static void window_show(const picture_caption& caption) {
  shown_caption = caption;
  window_sdl_call(show_job);
}

static int window_poll_key() {
  if (!window || !window_sdl_call(take_events)) return -1;
  return window_key_take();
}

static void wait_job() { window_events_wait(wait_slice_ms); }

static void window_wait_for_input() {
  if (!window || window_keys_waiting()) return;
  window_sdl_call(wait_job);
}

static bool window_input_ended() {
  if (display_failed()) return true;
  return window && window_close_asked() && !window_keys_waiting();
}

// SDL2 wakes its own wait with a message to the window on a second
// connection; one may still be on its way when the run ends, and were the
// window destroyed first, the X error it then causes would end the run with
// status 1. Hidden, the window is off the desktop at once; the end of the
// process gives back the rest.
static void hide_job() { SDL_HideWindow(window); }

static void window_close() {
  if (!video_open) return;
  window_sdl_call(window ? hide_job : SDL_Quit);
}

// When a viewer run looks for its screen. Where no window can be had, a
// window asked for refuses the run; otherwise the run converts, and why is
// noted when the display it names cannot be used.
static bool window_open() {
  if (video_open) return true;
  video_refusal refusal;
  if (!window_display_named()) {
    std::snprintf(refusal.reason, sizeof refusal.reason, "%s", no_display);
  } else {
    video_open = window_video_open(&refusal);
    if (video_open) return true;
  }
  if (window_required) {
    char what[sizeof refusal.display + sizeof refusal.reason + 2];
    if (refusal.display_failed) {
      std::snprintf(what, sizeof what, "%s: %s", refusal.display, refusal.reason);
    } else {
      std::snprintf(what, sizeof what, "%s", refusal.reason);
    }
    presenter_refuse(window_setting, what);
  } else if (refusal.display_failed) {
    char note[sizeof refusal.display + sizeof refusal.reason + 2];
    std::snprintf(note, sizeof note, "%s: %s", refusal.display, refusal.reason);
    presenter_note_converting(note);
  }
  return false;
}

// Keys typed into a window come from a keyboard, never from a script.
static bool window_keys_scripted() { return false; }

static const presenter window_presenter = {window_open,        window_show,          window_poll_key, window_wait_for_input,
                                           window_input_ended, window_keys_scripted, window_close};

const presenter* window_presenter_start(bool required, char* why, size_t cap) {
  if (!required && !window_display_named()) {
    std::snprintf(why, cap, "no display");
    return nullptr;
  }
  window = nullptr;
  video_open = false;
  window_required = required;
  title[0] = 0;
  window_events_reset();
  return &window_presenter;
}
