#pragma once

// A presenter shows the emulated monitor to a person and, while it shows, is
// where keys come from. One is in use per run: none (nothing shown, keys from
// standard input), the headless frames presenter, or a window.
struct presenter {
  const char* name;
  // Makes ready to show a screen, when a viewer run first looks for one;
  // false when it cannot (the run then converts).
  bool (*open)();
  // Shows what the monitor shows now; called at each pause of a viewer run.
  void (*show)();
  // The code of a waiting key, -1 when none is waiting.
  int (*poll_key)();
  // Blocks until a key may be waiting or a short while has passed.
  void (*wait_for_input)();
  // True once no key will ever come.
  bool (*input_ended)();
  // Gives back what the presenter holds (a window); at the end of the run.
  void (*close)();
};

// Nothing shown; keys from standard input.
extern const presenter no_presenter;

// The presenter in use; no_presenter until another is installed.
const presenter& current_presenter();

// Puts `p` in use (null: no_presenter).
void presenter_install(const presenter* p);

// True when a presenter that shows a screen is in use.
bool presenter_shows_screen();

// Opens the presenter in use; where it cannot open, no_presenter takes its
// place and the result is false.
bool presenter_open();
