#include "platform/host_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/dos_path.h"
#include "platform/host/host_guard.h"
#include "platform/ml_ems.h"
#include "platform/trace_file.h"
#include "platform/present/frames.h"
#include "platform/present/presenter.h"
#include "platform/present/window.h"

static const char machine_values[] =
    "none, pc98, pc9821 or pc9821-256, the last three optionally followed by +board";
constexpr char frames_prefix[] = "frames:";
constexpr size_t frames_prefix_length = sizeof frames_prefix - 1;
static const char screen_values[] = "off, window or frames:DIR (an existing folder)";

// Says why a setting is refused; false, for the caller to return.
static bool refuse(setting_refusal* refusal, const char* variable, const char* value, const char* why) {
  refusal->variable = variable;
  refusal->value = value;
  std::snprintf(refusal->why, sizeof refusal->why, "%s", why);
  return false;
}

static const char* setting(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value ? value : nullptr;
}

bool parse_machine_setting(const char* text, pc98_config* config) {
  *config = pc98_config{};
  const char* plus = std::strchr(text, '+');
  size_t name_length = plus ? static_cast<size_t>(plus - text) : std::strlen(text);
  auto is = [&](const char* name) {
    return std::strlen(name) == name_length && std::strncmp(text, name, name_length) == 0;
  };
  if (is("none")) return plus == nullptr;
  if (is("pc98")) {
    config->pc98 = true;
  } else if (is("pc9821")) {
    config->pc98 = config->extended_display = true;
  } else if (is("pc9821-256")) {
    config->pc98 = config->extended_display = config->starts_in_256 = true;
  } else {
    return false;
  }
  if (plus && std::strcmp(plus, "+board") != 0) return false;
  config->board = plus != nullptr;
  return true;
}

// The presenter DATVISTA_SCREEN asks for, in *chosen: null for none. Unset, a
// window where one can be shown, else in `fallback` why not. False when the
// setting is refused.
static bool choose_presenter(const char* screen, const presenter** chosen, const char** fallback,
                             setting_refusal* refusal) {
  static char why[2 * host_path_max];  // room for a folder's path, twice, and the reason
  *chosen = nullptr;
  *fallback = "";
  if (!screen) {
    *chosen = window_presenter_start(false, why, sizeof why);
    if (!*chosen) *fallback = why;
    return true;
  }
  if (std::strcmp(screen, "off") == 0) return true;
  if (std::strcmp(screen, "window") == 0) {
    *chosen = window_presenter_start(true, why, sizeof why);
    return *chosen || refuse(refusal, "DATVISTA_SCREEN", screen, why);
  }
  if (std::strncmp(screen, frames_prefix, frames_prefix_length) == 0 && screen[frames_prefix_length]) {
    *chosen = frames_presenter_start(screen + frames_prefix_length, why, sizeof why);
    return *chosen || refuse(refusal, "DATVISTA_SCREEN", screen, why);
  }
  char what[sizeof screen_values + 32];
  std::snprintf(what, sizeof what, "accepts %s", screen_values);
  return refuse(refusal, "DATVISTA_SCREEN", screen, what);
}

bool host_start(setting_refusal* refusal) {
  host_guard_process();
  const char* machine = setting("DATVISTA_MACHINE");
  pc98_config config;
  config.pc98 = config.extended_display = true;  // with a presenter: a PC-9821 by default
  if (machine && !parse_machine_setting(machine, &config)) {
    char what[sizeof machine_values + 32];
    std::snprintf(what, sizeof what, "accepts %s", machine_values);
    return refuse(refusal, "DATVISTA_MACHINE", machine, what);
  }
  uint64_t ems_kb;
  const char* ems = setting("DATVISTA_EMS_KB");
  if (ems && !parse_ems_kb_setting(ems, &ems_kb)) return refuse(refusal, "DATVISTA_EMS_KB", ems, ems_kb_accepts);
  const presenter* chosen = nullptr;
  const char* fallback = "";
  if (!choose_presenter(setting("DATVISTA_SCREEN"), &chosen, &fallback, refusal)) return false;
  const char* trace = setting("DATVISTA_TRACE");
  static char why[2 * host_path_max];
  const char* screen = setting("DATVISTA_SCREEN");
  const char* frames_dir = chosen && screen && std::strncmp(screen, frames_prefix, frames_prefix_length) == 0
                               ? screen + frames_prefix_length
                               : nullptr;
  if (!trace_file_open(trace, frames_dir, why, sizeof why)) return refuse(refusal, "DATVISTA_TRACE", trace, why);
  // Without a screen to show there is no PC-98: the run converts.
  if (!chosen) config = pc98_config{};
  pc98_configure(config);
  presenter_install(chosen);
  presenter_note_converting(fallback);
  return true;
}
