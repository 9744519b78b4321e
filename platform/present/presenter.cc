#include "platform/present/presenter.h"

#include <cstdio>

#include "platform/host/console.h"
#include "platform/host/stdin_keys.h"

bool presenter_open_always() { return true; }
void presenter_close_nothing() {}
static void show_nothing(const picture_caption&) {}

const presenter no_presenter = {presenter_open_always, show_nothing,      stdin_key_poll,          stdin_wait_for_input,
                                stdin_input_ended,     stdin_keys_scripted, presenter_close_nothing};

static const presenter* in_use = &no_presenter;
static presenter_failure failure;
static bool failure_told = false;
static bool refused = false;
static char converting_note[1200] = {};  // a display's name and why it cannot be had

const presenter& current_presenter() { return *in_use; }

void presenter_install(const presenter* p) {
  in_use = p ? p : &no_presenter;
  failure = presenter_failure{};
  failure_told = false;
  refused = false;
  converting_note[0] = 0;
}

void presenter_stand_down() {
  in_use->close();
  in_use = &no_presenter;
}

bool presenter_open() {
  if (in_use->open()) return true;
  // A presenter that did not open has told why, and leaves nothing failed.
  in_use = &no_presenter;
  failure = presenter_failure{};
  return false;
}

void presenter_refuse(const char* setting, const char* reason) {
  console_error_line(setting, reason);
  refused = true;
}

bool presenter_refused() { return refused; }

void presenter_note_converting(const char* why) { std::snprintf(converting_note, sizeof converting_note, "%s", why); }

const char* presenter_converting_note() { return converting_note; }

void presenter_fail(presenter_fault fault, const char* what, const char* reason) {
  if (failure.fault != presenter_fault::none) return;
  failure.fault = fault;
  std::snprintf(failure.what, sizeof failure.what, "%s", what);
  std::snprintf(failure.reason, sizeof failure.reason, "%s", reason);
}

const presenter_failure& presenter_failed() { return failure; }

const presenter_failure& presenter_failure_to_tell() {
  failure_told = failure.fault != presenter_fault::none;
  return failure;
}

bool presenter_failure_told() { return failure_told; }

constexpr int max_settles = 4;
static void (*settles[max_settles])() = {};

void presenter_on_settle(void (*settle)()) {
  for (auto& slot : settles) {
    if (slot == settle) return;
    if (!slot) {
      slot = settle;
      return;
    }
  }
}

bool presenter_settle() {
  for (auto settle : settles)
    if (settle) settle();
  if (failure.fault == presenter_fault::none) return true;
  failure_told = true;
  return false;
}
