#include "platform/host_start.h"

#include <cstdio>
#include <cstring>

#include "platform/ml_ems.h"
#include "platform/present/frames.h"
#include "platform/present/window.h"

static const char machine_values[] =
    "none, pc98, pc9821 or pc9821-256, the last three optionally followed by +board";
constexpr char frames_prefix[] = "frames:";
constexpr size_t frames_prefix_length = sizeof frames_prefix - 1;
static const char screen_values[] = "off, window or frames:DIR (an existing folder)";

// Says why a setting is refused; false, for the caller to return.
static bool refuse(setting_refusal* refusal, const char* variable, const char* value, const std::string& why) {
  refusal->variable = variable;
  refusal->value = value;
  refusal->why = why;
  return false;
}

// A variable's value, null where it is unset or empty.
static const char* setting(host& system, const char* variable) {
  const char* value = system.environment(variable);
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

// The presenter DATVISTA_SCREEN's value `screen` asks for, in *chosen (null
// for none). False when the setting is refused.
static bool choose_presenter(host& system, console& out, const char* screen, std::unique_ptr<presenter>* chosen,
                             setting_refusal* refusal) {
  std::string why;
  if (std::strcmp(screen, "off") == 0) return true;
  if (std::strcmp(screen, "window") == 0) {
    *chosen = window_presenter_start(system, out, true, &why);
    return *chosen || refuse(refusal, "DATVISTA_SCREEN", screen, why);
  }
  if (std::strncmp(screen, frames_prefix, frames_prefix_length) == 0 && screen[frames_prefix_length]) {
    *chosen = frames_presenter_start(system, out, screen + frames_prefix_length, &why);
    return *chosen || refuse(refusal, "DATVISTA_SCREEN", screen, why);
  }
  return refuse(refusal, "DATVISTA_SCREEN", screen, std::string("accepts ") + screen_values);
}

bool host_start(host& system, console& out, host_setup* setup, setting_refusal* refusal) {
  const char* machine = setting(system, "DATVISTA_MACHINE");
  pc98_config config;
  config.pc98 = config.extended_display = true;  // with a presenter: a PC-9821 by default
  if (machine && !parse_machine_setting(machine, &config))
    return refuse(refusal, "DATVISTA_MACHINE", machine, std::string("accepts ") + machine_values);
  uint64_t ems_kb = ems_default_kb;
  const char* ems = setting(system, "DATVISTA_EMS_KB");
  if (ems && !parse_ems_kb_setting(ems, &ems_kb)) return refuse(refusal, "DATVISTA_EMS_KB", ems, ems_kb_accepts);
  const char* screen = setting(system, "DATVISTA_SCREEN");
  std::unique_ptr<presenter> chosen;
  std::string no_window;  // why nothing is shown where a window was to be
  // Unset, a window where one can be shown.
  if (!screen) {
    chosen = window_presenter_start(system, out, false, &no_window);
  } else if (!choose_presenter(system, out, screen, &chosen, refusal)) {
    return false;
  }
  const char* frames_dir =
      chosen && screen && std::strncmp(screen, frames_prefix, frames_prefix_length) == 0 ? screen + frames_prefix_length
                                                                                          : nullptr;
  if (const char* trace = setting(system, "DATVISTA_TRACE")) {
    std::string why;
    setup->trace = trace_file::open(system, out, trace, frames_dir, &why);
    if (!setup->trace) return refuse(refusal, "DATVISTA_TRACE", trace, why);
  }
  // Without a screen to show there is no PC-98: the run converts.
  if (!chosen) config = pc98_config{};
  pc98_configure(config);
  ems_substitute_start(system, ems_kb);
  setup->screen = chosen ? std::move(chosen) : std::make_unique<no_presenter>(system, no_window);
  return true;
}
