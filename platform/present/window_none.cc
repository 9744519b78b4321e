#include <cstdio>
#include <cstdlib>

#include "platform/present/window.h"
#include "platform/host/stdin_keys.h"

// The build found no window library.
static const char no_window[] = "this build has no window (it was built without SDL2)";

// Asked for by name, a window refuses the viewer run that looks for it.
static bool refuse_window() {
  presenter_refuse("DATVISTA_SCREEN=window", no_window);
  return false;
}

static void show_nothing(const picture_caption&) {}

static const presenter refusing_presenter = {refuse_window,     show_nothing,        stdin_key_poll, stdin_wait_for_input,
                                             stdin_input_ended, stdin_keys_scripted, presenter_close_nothing};

static bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

const presenter* window_presenter_start(bool required, char* why, size_t cap) {
  if (required) return &refusing_presenter;
  // Where no display is named, there would be no window in any build.
  const bool display = named("DISPLAY") || named("WAYLAND_DISPLAY");
  std::snprintf(why, cap, "%s", display ? no_window : "no display");
  return nullptr;
}
