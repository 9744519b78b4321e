#include "platform/present/window.h"

namespace {

// The build found no window library.
const char no_window[] = "this build has no window (it was built without SDL2)";

// Asked for by name, a window refuses the viewer run that looks for it.
class refusing_presenter final : public no_presenter {
 public:
  refusing_presenter(host& system, console& out) : no_presenter(system), out_(out) {}
  open_result open() override {
    out_.error_line("DATVISTA_SCREEN=window", no_window);
    return open_result::refused;
  }

 private:
  console& out_;
};

bool named(host& system, const char* variable) {
  const char* value = system.environment(variable);
  return value && *value;
}

}  // namespace

std::unique_ptr<presenter> window_presenter_start(host& system, console& out, bool required, std::string* why) {
  if (required) return std::make_unique<refusing_presenter>(system, out);
  // Where no display is named, there would be no window in any build.
  const bool display = named(system, "DISPLAY") || named(system, "WAYLAND_DISPLAY");
  *why = display ? no_window : "no display";
  return nullptr;
}
