#include "platform/present/window_sdl_x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <csetjmp>
#include <cstdio>

#include "platform/present/presenter.h"

static jmp_buf* way_back = nullptr;  // into the window_sdl_call under way
static Window tracked = 0;
static const char window_destroyed[] = "the window was destroyed from outside the program";

static void lose_display(const char* reason) { presenter_fail(presenter_fault::display_lost, "DISPLAY", reason); }

static bool display_lost() { return presenter_failed().fault != presenter_fault::none; }

// Xlib gives up the connection after this handler and would end the process
// if it returned: it goes back into the call into SDL2 instead.
static int on_connection_lost(Display* display) {
  char reason[300];
  std::snprintf(reason, sizeof reason, "the connection to the X server %s was lost", DisplayString(display));
  lose_display(reason);
  if (way_back) std::longjmp(*way_back, 1);
  return 0;  // not reached: the display is only talked to within window_sdl_call
}

// The server refused a request: the window is gone, or its display cannot go
// on. SDL2 expects errors only where it handles them itself.
static int on_request_refused(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && tracked && error->resourceid == tracked) {
    lose_display(window_destroyed);
    return 0;
  }
  char what[160];
  XGetErrorText(display, error->error_code, what, sizeof what);
  char reason[300];
  std::snprintf(reason, sizeof reason, "the X server refused a request of the window: %s", what);
  lose_display(reason);
  return 0;
}

bool window_sdl_call(void (*job)()) {
  if (display_lost()) return false;
  // The connection handler is Xlib's alone (SDL2 sets none), so it is set at
  // once, before SDL2 connects.
  XSetIOErrorHandler(on_connection_lost);
  jmp_buf here;
  jmp_buf* outer = way_back;
  if (setjmp(here) != 0) {
    way_back = outer;
    return false;
  }
  way_back = &here;
  job();
  way_back = outer;
  return !display_lost();
}

// Each X event SDL2 receives: the window destroyed from outside (SDL2 itself
// passes that on to nobody) loses the display. Such events are looked at as
// SDL2 receives them and go no further, so that the pointer moving over the
// window does not wake a wait.
static int SDLCALL look_at_x_event(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* message = event->syswm.msg;
  if (message->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = message->msg.x11.event;
    if (x.type == DestroyNotify && tracked && x.xdestroywindow.window == tracked) lose_display(window_destroyed);
  }
  return 0;
}

void window_x11_watch() {
  XSetErrorHandler(on_request_refused);
  SDL_SetEventFilter(look_at_x_event, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void window_x11_track(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) tracked = info.info.x11.window;
}

void window_x11_unreachable(char* why, size_t cap) {
  why[0] = 0;
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return;
  }
  std::snprintf(why, cap, "cannot connect to X server %s", XDisplayName(nullptr));
}
