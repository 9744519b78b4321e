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
// goes through the X11 watch, so that a lost display comes back as the
// status of the call that met it.

namespace {

constexpr int wait_slice_ms = 1000;  // longest single block of a wait; an event ends it at once
const char window_setting[] = "DATVISTA_SCREEN=window";
const char no_display[] = "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)";

class window_presenter final : public presenter {
 public:
  window_presenter(host& system, console& out, bool required) : system_(system), out_(out), required_(required) {}
  ~window_presenter() override { close(); }

  open_result open() override;
  const std::string& converting_note() const override { return note_; }
  screen_status show(const picture_caption& caption) override;
  int poll_key(screen_status* status) override;
  void wait_for_input() override;
  bool input_ended() override {
    if (watch_.lost()) return true;
    return window_ && events_.close_asked() && !events_.keys_waiting();
  }
  bool keys_are_script() override { return false; }
  screen_status settle() override { return watch_.status(); }
  void close() override;

 private:
  void take_events();
  void update_title();
  void open_window();

  host& system_;
  console& out_;
  const bool required_;
  std::string note_;
  x11_watch watch_;
  window_events events_;
  window_painter painter_;
  SDL_Window* window_ = nullptr;
  bool video_open_ = false;  // SDL2's video is up on a desktop
  bool closed_ = false;
  char title_[sizeof picture_caption::saved + 128] = {};
  picture_caption shown_caption_;  // the place the monitor shows, as the last show said
};

// Takes every waiting event and brings the window up to date.
void window_presenter::take_events() {
  events_.take(painter_);
  if (!watch_.lost()) painter_.update(window_);
}

// Says where the user is, when that changed.
void window_presenter::update_title() {
  char now[sizeof title_];
  window_title(shown_caption_, now, sizeof now);
  if (std::strcmp(now, title_) == 0) return;
  std::memcpy(title_, now, sizeof title_);
  SDL_SetWindowTitle(window_, title_);
}

void window_presenter::open_window() {
  // As large as the desktop allows at a whole-number scale; on a desktop
  // smaller than the monitor, the monitor scaled down to fit it.
  SDL_Rect desktop;
  window_rect size = {0, 0, monitor_width, monitor_height};
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    size = window_place(desktop.w, desktop.h).picture;
  }
  window_title(shown_caption_, title_, sizeof title_);
  window_ = SDL_CreateWindow(title_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                             SDL_WINDOW_RESIZABLE);
  if (!window_) {
    char reason[300];
    std::snprintf(reason, sizeof reason, "the window cannot be opened: %s", SDL_GetError());
    watch_.lose(reason);
    return;
  }
  watch_.track(window_);
  painter_.reset();
}

screen_status window_presenter::show(const picture_caption& caption) {
  shown_caption_ = caption;
  auto job = [this] {
    if (!window_) open_window();
    if (watch_.lost()) return;
    update_title();
    take_events();
  };
  watch_.call(job);
  return watch_.status();
}

int window_presenter::poll_key(screen_status* status) {
  auto job = [this] { take_events(); };
  const bool taken = window_ && watch_.call(job);
  *status = watch_.status();
  return taken ? events_.key_take() : -1;
}

void window_presenter::wait_for_input() {
  if (!window_ || events_.keys_waiting()) return;
  auto job = [this] { events_.wait(wait_slice_ms, painter_); };
  watch_.call(job);
}

// SDL2 wakes its own wait with a message to the window on a second
// connection; one may still be on its way when the run ends, and were the
// window destroyed first, the X error it then causes would end the run with
// status 1. Hidden, the window is off the desktop at once; the end of the
// process gives back the rest.
void window_presenter::close() {
  if (!video_open_ || closed_) return;
  closed_ = true;
  auto hide = [this] { SDL_HideWindow(window_); };
  auto quit = [] { SDL_Quit(); };
  if (window_) {
    watch_.call(hide);
  } else {
    watch_.call(quit);
  }
}

// When a viewer run looks for its screen. Where no window can be had, a
// window asked for refuses the run; otherwise the run converts, and why is
// noted when the display it names cannot be used.
open_result window_presenter::open() {
  if (video_open_) return open_result::opened;
  video_refusal refusal;
  if (!window_display_named(system_)) {
    std::snprintf(refusal.reason, sizeof refusal.reason, "%s", no_display);
  } else {
    video_open_ = window_video_open(system_, watch_, &refusal);
    if (video_open_) return open_result::opened;
  }
  char what[sizeof refusal.display + sizeof refusal.reason + 2];
  if (refusal.display_failed) {
    std::snprintf(what, sizeof what, "%s: %s", refusal.display, refusal.reason);
  } else {
    std::snprintf(what, sizeof what, "%s", refusal.reason);
  }
  if (required_) {
    out_.error_line(window_setting, what);
    return open_result::refused;
  }
  if (refusal.display_failed) note_ = what;
  return open_result::converting;
}

}  // namespace

std::unique_ptr<presenter> window_presenter_start(host& system, console& out, bool required, std::string* why) {
  if (!required && !window_display_named(system)) {
    *why = "no display";
    return nullptr;
  }
  return std::make_unique<window_presenter>(system, out, required);
}
