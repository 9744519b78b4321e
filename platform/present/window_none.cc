#include "platform/present/window.h"

namespace {

// The build found no window library.
const char no_window[] = "this build has no window (it was built without SDL2)";

// Asked for by name, a window refuses the viewer run that looks for it.
class refusing_presenter final : public presenter {
 public:
  refusing_presenter(host& system, console& out) : system_(system), out_(out) {}
  open_result open() override {
    out_.error_line("DATVISTA_SCREEN=window", no_window);
    return open_result::refused;
  }
  const std::string& converting_note() const override { return note_; }
  screen_status show(const picture_caption&) override { return {}; }
  int poll_key(screen_status*) override { return system_.key_poll(); }
  void wait_for_input() override { system_.key_wait(); }
  bool input_ended() override { return system_.keys_ended(); }
  bool keys_are_script() override { return system_.keys_source() == key_source::script; }
  screen_status settle() override { return {}; }
  void close() override {}

 private:
  host& system_;
  console& out_;
  const std::string note_;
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
