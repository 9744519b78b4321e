#include "platform/present/presenter.h"

#include "platform/stdin_keys.h"

static bool open_nothing() { return true; }
static void show_nothing() {}
static void close_nothing() {}

const presenter no_presenter = {"none",         open_nothing,         show_nothing,      stdin_key_poll,
                                stdin_wait_for_input, stdin_input_ended, close_nothing};

static const presenter* in_use = &no_presenter;

const presenter& current_presenter() { return *in_use; }

void presenter_install(const presenter* p) { in_use = p ? p : &no_presenter; }

bool presenter_shows_screen() { return in_use != &no_presenter; }

bool presenter_open() {
  if (in_use->open()) return true;
  in_use = &no_presenter;
  return false;
}
