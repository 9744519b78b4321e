#include "platform/present/window_sdl_x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

const char window_destroyed[] = "the window was destroyed from outside the program";

}  // namespace

// Xlib's error handlers are the process's own and are given no context: they
// find the watch as the context of SDL2's event filter, which is the watch's
// own from its first call on.
struct x11_handlers {
  static x11_watch* the_watch() {
    SDL_EventFilter filter = nullptr;
    void* context = nullptr;
    if (!SDL_GetEventFilter(&filter, &context) || filter != look_at_x_event) return nullptr;
    return static_cast<x11_watch*>(context);
  }

  // SDL2's event filter is the watch's (SDL2 forgets it when it quits).
  static void own_filter(x11_watch* watch) {
    SDL_EventFilter filter = nullptr;
    void* context = nullptr;
    if (SDL_GetEventFilter(&filter, &context) && filter == look_at_x_event && context == watch) return;
    SDL_SetEventFilter(look_at_x_event, watch);
    watch->filtering_ = true;
  }

  // Xlib gives up the connection after this handler and then calls the
  // display's exit handler, which by default ends the process: the window's
  // display has one that returns instead (see track), and the call into SDL2
  // comes back with the display marked broken (Xlib's later calls on it do
  // nothing).
  static int on_connection_lost(Display* display) {
    char reason[300];
    std::snprintf(reason, sizeof reason, "the connection to the X server %s was lost", DisplayString(display));
    if (x11_watch* watch = the_watch()) watch->lose(reason);
    return 0;
  }

  static void go_on(Display*, void*) {}

  // The server refused a request: the window is gone, or its display cannot
  // go on. SDL2 expects errors only where it handles them itself.
  static int on_request_refused(Display* display, XErrorEvent* error) {
    x11_watch* watch = the_watch();
    if (!watch) return 0;
    if (error->error_code == BadWindow && watch->tracked_ && error->resourceid == watch->tracked_) {
      watch->lose(window_destroyed);
      return 0;
    }
    char what[160];
    XGetErrorText(display, error->error_code, what, sizeof what);
    char reason[300];
    std::snprintf(reason, sizeof reason, "the X server refused a request of the window: %s", what);
    watch->lose(reason);
    return 0;
  }

  // Each X event SDL2 receives: the window destroyed from outside (SDL2
  // itself passes that on to nobody) loses the display. Such events are
  // looked at as SDL2 receives them and go no further, so that the pointer
  // moving over the window does not wake a wait.
  static int SDLCALL look_at_x_event(void* context, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    x11_watch& watch = *static_cast<x11_watch*>(context);
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message->subsystem == SDL_SYSWM_X11) {
      const XEvent& x = message->msg.x11.event;
      if (x.type == DestroyNotify && watch.tracked_ && x.xdestroywindow.window == watch.tracked_)
        watch.lose(window_destroyed);
    }
    return 0;
  }
};

x11_watch::~x11_watch() {
  if (filtering_ && x11_handlers::the_watch() == this) SDL_SetEventFilter(nullptr, nullptr);
}

void x11_watch::lose(const char* reason) {
  if (lost()) return;
  status_.fault = presenter_fault::display_lost;
  status_.what = "DISPLAY";
  status_.reason = reason;
}

bool x11_watch::call(void (*job)(void*), void* context) {
  if (lost()) return false;
  // The connection handler is Xlib's alone (SDL2 sets none), so it is set at
  // once, before SDL2 connects.
  XSetIOErrorHandler(x11_handlers::on_connection_lost);
  x11_handlers::own_filter(this);
  job(context);
  return !lost();
}

void x11_watch::watch() {
  XSetErrorHandler(x11_handlers::on_request_refused);
  x11_handlers::own_filter(this);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void x11_watch::track(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  tracked_ = info.info.x11.window;
  XSetIOErrorExitHandler(info.info.x11.display, x11_handlers::go_on, this);
}

void x11_watch::unreachable(char* why, size_t cap) {
  why[0] = 0;
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return;
  }
  std::snprintf(why, cap, "cannot connect to X server %s", XDisplayName(nullptr));
}
