#pragma once

#include "platform/host/host.h"
#include "platform/present/window_sdl_x11.h"

// SDL2's video on the user's desktop: X11 (also XWayland) or Wayland, as the
// environment names them, and never a driver that shows nothing on a desktop
// or takes over the console, nor a display that cannot show the pictures'
// colours.

// True when DISPLAY or WAYLAND_DISPLAY names a graphical display.
bool window_display_named(host& system);

// Why SDL2's video could not be had.
struct video_refusal {
  // A display the environment names cannot be opened or cannot show the
  // pictures, which the user is told; false where SDL2's own settings chose a
  // driver that shows nothing.
  bool display_failed = false;
  char display[512] = {};  // the display named, as "DISPLAY=:1" (and "WAYLAND_DISPLAY=...")
  char reason[512] = {};   // "cannot be opened (...)", or the driver's reason
};

// Opens SDL2's video on a desktop the environment names, every call into
// SDL2 through `watch`; false with the reason in `refusal`, SDL2 shut down
// again. The X11 connection is watched from then on.
bool window_video_open(host& system, x11_watch& watch, video_refusal* refusal);
