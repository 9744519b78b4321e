// The unit tests never reach the desktop of whoever runs them: a run of the
// program without -c would otherwise open a window there. Done before main,
// so that it holds however the test binary is started.
#include <cstdlib>

static void unset(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes it
#else
  unsetenv(name);
#endif
}

static const bool desktop_hidden = [] {
  unset("DISPLAY");
  unset("WAYLAND_DISPLAY");
  return true;
}();
