#pragma once

#include "platform/present/window_sdl_paint.h"

// The window's events: key presses queued as console key codes (a full
// queue drops keys, like a full keyboard buffer), the mouse's wheel and
// buttons as the arrows (down and the left button as [Right], up and the
// right button as [Left]), F11 switching full screen
// (no key of the PC-98: it is not queued), uncovering and resizing passed on
// to the painter, and closing the window taken as [ESC], after which no
// key comes.
class window_events {
 public:
  // Takes every waiting event.
  void take(window_painter& painter);
  // Blocks until an event comes, at most `ms` milliseconds, and takes it.
  void wait(int ms, window_painter& painter);

  // The next queued key, -1 when none is waiting.
  int key_take();
  bool keys_waiting() const { return key_count_ > 0; }
  // True once the window was closed (or the desktop asked the program to quit).
  bool close_asked() const { return close_asked_; }

 private:
  static constexpr int key_queue_size = 256;

  void handle(const SDL_Event& event, window_painter& painter);
  void queue_key(int code);
  void queue_wheel(const SDL_MouseWheelEvent& wheel);
  void queue_button(const SDL_MouseButtonEvent& button);
  void ask_close();

  int keys_[key_queue_size] = {};
  int key_first_ = 0;
  int key_count_ = 0;
  bool close_asked_ = false;
};
