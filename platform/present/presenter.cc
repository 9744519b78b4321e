#include "platform/present/presenter.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/stdin_keys.h"

bool presenter_open_always() { return true; }
void presenter_close_nothing() {}
static void show_nothing() {}

const presenter no_presenter = {presenter_open_always, show_nothing,      stdin_key_poll,
                                stdin_wait_for_input,  stdin_input_ended, presenter_close_nothing};

static const presenter* in_use = &no_presenter;
static presenter_failure failure;
static bool refused = false;

const presenter& current_presenter() { return *in_use; }

void presenter_install(const presenter* p) {
  in_use = p ? p : &no_presenter;
  failure = presenter_failure{};
  refused = false;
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

void presenter_fail(presenter_fault fault, const char* what, const char* reason) {
  if (failure.fault != presenter_fault::none) return;
  failure.fault = fault;
  std::snprintf(failure.what, sizeof failure.what, "%s", what);
  std::snprintf(failure.reason, sizeof failure.reason, "%s", reason);
}

const presenter_failure& presenter_failed() { return failure; }

static void (*settle_hook)() = nullptr;

void presenter_set_settle(void (*settle)()) { settle_hook = settle; }

bool presenter_settle() {
  if (settle_hook) settle_hook();
  return failure.fault == presenter_fault::none;
}
