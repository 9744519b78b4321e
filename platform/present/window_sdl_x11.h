#pragma once
#include <SDL.h>

#include <cstddef>

#include "platform/present/presenter.h"

// The X server behind SDL2's x11 driver. Xlib's own handlers end the process
// when the connection is lost or the server refuses a request, with lines of
// their own; here either, and the window destroyed from outside, make the
// window's display lost, and the call into SDL2 that met it returns at once.
// Nothing touches the display after that, not even at the end of the run.
class x11_watch {
 public:
  x11_watch() = default;
  x11_watch(const x11_watch&) = delete;
  x11_watch& operator=(const x11_watch&) = delete;
  ~x11_watch();

  // Runs `job(context)`, a call into SDL2 that may talk to the display. False
  // when the display is lost: during the job (which is then cut short, since
  // Xlib's handler of a lost connection must not return) or before it (the
  // job does not run). The job must hold nothing that needs undoing.
  bool call(void (*job)(void* context), void* context);
  template <class Job>
  bool call(Job& job) {
    return call([](void* context) { (*static_cast<Job*>(context))(); }, &job);
  }

  // Takes Xlib's error handlers over from SDL2 once its x11 video is up, and
  // looks at the X events SDL2 receives.
  void watch();
  // The window whose destruction from outside loses the display.
  void track(SDL_Window* window);

  // The display is lost, for `reason` (the first reason counts).
  void lose(const char* reason);
  bool lost() const { return !status_.ok(); }
  // How the display stands: display_lost, with why, once it is lost.
  const screen_status& status() const { return status_; }

  // Where no connection can be made to the X server that DISPLAY names, says
  // so as X clients do ("cannot connect to X server :99") into `why`
  // (capacity `cap`); empty where one can.
  static void unreachable(char* why, size_t cap);

 private:
  friend struct x11_handlers;

  unsigned long tracked_ = 0;         // the window's X id; 0: none
  bool filtering_ = false;            // SDL2's event filter is ours
  screen_status status_;
};
