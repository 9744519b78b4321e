#include "platform/present/window_sdl_events.h"

#include <SDL.h>

#include "platform/host/key_codes.h"
#include "platform/present/window_sdl_keys.h"

void window_events::queue_key(int code) {
  if (key_count_ == key_queue_size) return;
  keys_[(key_first_ + key_count_) % key_queue_size] = code;
  ++key_count_;
}

int window_events::key_take() {
  if (key_count_ == 0) return -1;
  const int code = keys_[key_first_];
  key_first_ = (key_first_ + 1) % key_queue_size;
  --key_count_;
  return code;
}

void window_events::ask_close() {
  if (!close_asked_) queue_key(key_escape);
  close_asked_ = true;
}

// F11 switches the window to the desktop's full screen and back.
static void switch_full_screen(const SDL_KeyboardEvent& key) {
  SDL_Window* window = SDL_GetWindowFromID(key.windowID);
  // Held down, F11 repeats, and each repeat would flip the mode again.
  if (!window || key.repeat) return;
  bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The mouse moves as the arrows do: the wheel turned down and the left button
// forward, the wheel turned up and the right button back.
void window_events::queue_wheel(const SDL_MouseWheelEvent& wheel) {
  const int down = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? wheel.y : -wheel.y;
  if (down != 0) queue_key(down > 0 ? key_right : key_left);
}

void window_events::queue_button(const SDL_MouseButtonEvent& button) {
  if (button.button == SDL_BUTTON_LEFT) queue_key(key_right);
  if (button.button == SDL_BUTTON_RIGHT) queue_key(key_left);
}

void window_events::handle(const SDL_Event& event, window_painter& painter) {
  switch (event.type) {
    case SDL_MOUSEWHEEL:
      queue_wheel(event.wheel);
      break;
    case SDL_MOUSEBUTTONDOWN:
      queue_button(event.button);
      break;
    case SDL_KEYDOWN: {
      // Not a key of the PC-98: it answers no wait.
      if (event.key.keysym.sym == SDLK_F11) {
        switch_full_screen(event.key);
        break;
      }
      // The text a key types comes as the very next event.
      SDL_Event next;
      const char* text = nullptr;
      if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
          next.type == SDL_TEXTINPUT && SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
        text = next.text.text;
      }
      int code = window_key_code(event.key.keysym, text);
      if (code >= 0) queue_key(code);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) painter.exposed();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) painter.resized();
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) ask_close();
      break;
    case SDL_QUIT:
      ask_close();
      break;
    default:
      break;  // text that came without its key press (an input method's) is not taken twice
  }
}

void window_events::take(window_painter& painter) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event, painter);
}

void window_events::wait(int ms, window_painter& painter) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, ms)) handle(event, painter);
}
