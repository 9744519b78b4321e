#pragma once
// A presenter for unit tests that plays a script of keys: the keys typed
// ahead are waiting at once; each wait for a key is answered by the next
// answer (the first answer only once the typed-ahead keys are all taken);
// when the answers run out, input has ended. It counts the waits and the
// times it was asked to show the screen.

#include <string>

#include "platform/present/presenter.h"

namespace scripted_keys {

struct script {
  std::string waiting;  // keys that can be taken now
  std::string answers;  // one per wait, in order
  int waits = 0;
  int shows = 0;
  bool ended = false;
  void (*on_show)() = nullptr;  // looks at the screen each time it is shown
  picture_caption caption = {};  // the place the last show named
};

inline script state;

inline bool open() { return true; }
inline void show(const picture_caption& caption) {
  ++state.shows;
  state.caption = caption;
  if (state.on_show) state.on_show();
}
inline int poll_key() {
  if (state.waiting.empty()) return -1;
  unsigned char key = static_cast<unsigned char>(state.waiting[0]);
  state.waiting.erase(0, 1);
  return key;
}
inline void wait_for_input() {
  ++state.waits;
  if (state.answers.empty()) {
    state.ended = true;
    return;
  }
  state.waiting += state.answers[0];
  state.answers.erase(0, 1);
}
inline bool input_ended() { return state.ended && state.waiting.empty(); }
inline void close() {}

inline const presenter scripted = {open, show, poll_key, wait_for_input, input_ended, close};

// Puts the script in use: `typed_ahead` waiting now, `answers` for the waits.
inline void play(const std::string& typed_ahead, const std::string& answers) {
  state = script{typed_ahead, answers};
  presenter_install(&scripted);
}

}  // namespace scripted_keys
