#pragma once
// A presenter for unit tests that plays a script of keys: the keys typed
// ahead are waiting at once; each wait for a key is answered by the next
// answer (the first answer only once the typed-ahead keys are all taken);
// when the answers run out, input has ended. It counts the waits and the
// times it was asked to show the screen. Its keys are a person's (a terminal
// or a window) unless the script says they come from a pipe or file.

#include <string>
#include <vector>

#include "platform/present/presenter.h"

namespace scripted_keys {

struct script {
  std::vector<int> waiting;  // key codes (key_codes.h) that can be taken now
  std::vector<int> answers;  // one per wait, in order
  int waits = 0;
  int shows = 0;
  bool ended = false;
  bool from_pipe = false;       // the keys are a script: none is dropped as typed ahead
  void (*on_show)() = nullptr;  // looks at the screen each time it is shown
  picture_caption caption{};    // the place the last show named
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
  const int key = state.waiting.front();
  state.waiting.erase(state.waiting.begin());
  return key;
}
inline void wait_for_input() {
  ++state.waits;
  if (state.answers.empty()) {
    state.ended = true;
    return;
  }
  state.waiting.push_back(state.answers.front());
  state.answers.erase(state.answers.begin());
}
inline bool input_ended() { return state.ended && state.waiting.empty(); }
inline bool keys_scripted() { return state.from_pipe; }
inline void close() {}

inline const presenter scripted = {open, show, poll_key, wait_for_input, input_ended, keys_scripted, close};

// Puts the script in use: `typed_ahead` waiting now, `answers` for the waits.
inline void play_codes(const std::vector<int>& typed_ahead, const std::vector<int>& answers) {
  state = script{typed_ahead, answers};
  presenter_install(&scripted);
}

// The same with characters for keys.
inline void play(const std::string& typed_ahead, const std::string& answers) {
  const auto codes = [](const std::string& keys) {
    std::vector<int> out;
    for (char c : keys) out.push_back(static_cast<unsigned char>(c));
    return out;
  };
  play_codes(codes(typed_ahead), codes(answers));
}

// Keys from a pipe or file: all of `keys` waiting at once, the end of input
// after them.
inline void play_pipe(const std::string& keys) {
  play(keys, "");
  state.from_pipe = true;
}

}  // namespace scripted_keys
