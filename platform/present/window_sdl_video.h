#pragma once
#include <cstddef>

// SDL2's video on the user's desktop: X11 (also XWayland) or Wayland, as the
// environment names them, and never a driver that shows nothing on a desktop
// or takes over the console.

// True when DISPLAY or WAYLAND_DISPLAY names a graphical display.
bool window_display_named();

// Opens SDL2's video on a desktop the environment names; false with SDL2's
// reason in `why` (capacity `cap`), SDL2 shut down again.
bool window_video_open(char* why, size_t cap);
