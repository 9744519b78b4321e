#pragma once
#include <string>
#include <utility>

#include "platform/host/caption.h"
#include "platform/host/console.h"
#include "platform/host/host.h"

// A presenter shows the emulated monitor to a person and, while it shows, is
// where keys come from. One is in use per run: none (nothing shown, keys from
// standard input), the headless frames presenter (keys from standard input),
// or a window. In a window run keys come from the window alone: standard
// input is never read and the terminal's modes never changed, also before the
// window opens at the first pause that shows the monitor (no key is waiting
// then).
//
// No presenter ends the process: one that cannot go on (its display lost, a
// frame it cannot write) says why in the status its calls return, and
// answers from then on as if input had ended; the run then tells it and ends.

// What a presenter that cannot go on tells the user.
enum class presenter_fault {
  none,
  display_lost,       // the window or its display is gone
  frame_not_written,  // a frame file could not be written
};

// How a presenter stands: able to go on (fault none), or why not.
struct screen_status {
  presenter_fault fault = presenter_fault::none;
  std::string what;    // the file or display, as standard error names it
  std::string reason;

  bool ok() const { return fault == presenter_fault::none; }
};

// How a presenter's open came out.
enum class open_result {
  opened,      // it shows from now on
  converting,  // no screen can be had: the run converts (converting_note says why, where it says anything)
  refused,     // the user asked for this presenter and it cannot open: the run ends (it told why)
};

class presenter {
 public:
  virtual ~presenter() = default;

  // Makes ready to show a screen, when a viewer run first looks for one.
  virtual open_result open() = 0;
  // Why a run that was to show its pictures by default converts instead, as
  // the user is told it ("no display", "DISPLAY=:99: cannot be opened
  // (...)"); empty where the user asked for it (-c, DATVISTA_SCREEN=off) or
  // nothing was noted.
  virtual const std::string& converting_note() const = 0;
  // Shows what the monitor shows now, at the place `caption` names; called
  // at each pause of a viewer run. Not ok once it cannot go on.
  virtual screen_status show(const picture_caption& caption) = 0;
  // The code of a waiting key (key_codes.h), -1 when none is waiting; -1
  // with *status not ok once the presenter cannot go on.
  virtual int poll_key(screen_status* status) = 0;
  // Blocks until a key may be waiting or a short while has passed.
  virtual void wait_for_input() = 0;
  // True once no key will ever come.
  virtual bool input_ended() = 0;
  // True where keys come as a script (a pipe or file on standard input),
  // whose every key is taken in order; false for a keyboard (a terminal, the
  // window), where a key typed ahead of a wait is dropped.
  virtual bool keys_are_script() = 0;
  // At the run's end: waits until it has shown all it was asked to show
  // (the frames presenter writes its frames behind the run). Not ok where
  // it could not.
  virtual screen_status settle() = 0;
  // Gives back what it holds (a window); at the end of the run, or when the
  // run converts after all (keys then come from the terminal alone).
  virtual void close() = 0;
};

// Nothing shown; keys from the host's standard input. `note`: why the run
// converts where it was to show its pictures (no display). A presenter that
// shows nothing either may stand on it.
class no_presenter : public presenter {
 public:
  explicit no_presenter(host& system, std::string note = {}) : system_(system), note_(std::move(note)) {}
  open_result open() override { return open_result::opened; }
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
  std::string note_;
};
