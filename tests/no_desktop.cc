// The unit tests never reach the desktop of whoever runs them: a run of the
// program without -c would otherwise open a window there. Done before main,
// so that it holds however the test binary is started.
#include <cstdlib>

static const bool desktop_hidden = [] {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  return true;
}();
