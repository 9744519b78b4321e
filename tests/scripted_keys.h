#pragma once
// A presenter for unit tests that plays a script of keys: the keys typed
// ahead are waiting at once; each wait for a key is answered by the next
// answer (the first answer only once the typed-ahead keys are all taken);
// when the answers run out, input has ended. It counts the waits and the
// times it was asked to show the screen. Its keys are a person's (a terminal
// or a window) unless the script says they come from a pipe or file. Once
// `failure` says why it cannot go on, every show and poll says so, as a
// presenter that lost its display or could not write a frame does.

#include <string>
#include <vector>

#include "context/run_context.h"
#include "platform/present/presenter.h"

namespace scripted_keys {

class scripted final : public presenter {
 public:
  std::vector<int> waiting;  // key codes (key_codes.h) that can be taken now
  std::vector<int> answers;  // one per wait, in order
  int waits = 0;
  int shows = 0;
  bool ended = false;
  bool from_pipe = false;       // the keys are a script: none is dropped as typed ahead
  void (*on_show)() = nullptr;  // looks at the screen each time it is shown
  picture_caption caption{};    // the place the last show named
  screen_status failure;        // not ok: it cannot go on (an on_show may set it)

  open_result open() override { return open_result::opened; }
  const std::string& converting_note() const override { return note_; }
  screen_status show(const picture_caption& shown) override {
    ++shows;
    caption = shown;
    if (on_show) on_show();
    return failure;
  }
  int poll_key(screen_status* status) override {
    if (!failure.ok()) {
      *status = failure;
      return -1;
    }
    if (waiting.empty()) return -1;
    const int key = waiting.front();
    waiting.erase(waiting.begin());
    return key;
  }
  void wait_for_input() override {
    ++waits;
    if (answers.empty()) {
      ended = true;
      return;
    }
    waiting.push_back(answers.front());
    answers.erase(answers.begin());
  }
  bool input_ended() override { return (ended && waiting.empty()) || !failure.ok(); }
  bool keys_are_script() override { return from_pipe; }
  screen_status settle() override { return failure; }
  void close() override {}

 private:
  std::string note_;
};

inline scripted state;

// Puts the script in use in `ctx`: `typed_ahead` waiting now, `answers` for the waits.
inline void play_codes(run_context* ctx, const std::vector<int>& typed_ahead, const std::vector<int>& answers) {
  state.waiting = typed_ahead;
  state.answers = answers;
  state.waits = state.shows = 0;
  state.ended = state.from_pipe = false;
  state.on_show = nullptr;
  state.caption = picture_caption{};
  state.failure = screen_status{};
  ctx->io.screen = &state;
}

// The same with characters for keys.
inline void play(run_context* ctx, const std::string& typed_ahead, const std::string& answers) {
  const auto codes = [](const std::string& keys) {
    std::vector<int> out;
    for (char c : keys) out.push_back(static_cast<unsigned char>(c));
    return out;
  };
  play_codes(ctx, codes(typed_ahead), codes(answers));
}

// Keys from a pipe or file: all of `keys` waiting at once, the end of input
// after them.
inline void play_pipe(run_context* ctx, const std::string& keys) {
  play(ctx, keys, "");
  state.from_pipe = true;
}

}  // namespace scripted_keys
