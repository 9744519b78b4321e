#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/present/window_layout.h"

// The emulated monitor's picture in the window: taken from the monitor when
// it may have changed into one 640 x 480 texture, which SDL2's renderer
// scales into the window (at the largest whole-number scale, each monitor
// pixel a square, or scaled down smoothly in a window smaller than the
// monitor), centred on black. Only the part of the window that lies on the
// screen is drawn, so a window far larger than the screen costs no more.
class window_painter {
 public:
  window_painter();
  window_painter(const window_painter&) = delete;
  window_painter& operator=(const window_painter&) = delete;
  ~window_painter() { drop_renderer(); }

  // Forgets the picture taken and what was drawn (a new window).
  void reset();

  // The window was uncovered (its surface is shown again as it is) or resized
  // (its surface must be drawn again).
  void exposed() { update_needed_ = true; }
  void resized() {
    surface_stale_ = true;
    repaint_needed_ = true;
  }

  // Brings the window's picture up to date.
  void update(SDL_Window* window);

 private:
  // The surface the renderer draws into. SDL2 replaces the window's surface
  // when the window's size changes, at times before the event that says so.
  struct surface_seen {
    SDL_Surface* surface = nullptr;
    void* pixels = nullptr;
    int w = 0, h = 0;
  };

  void drop_renderer();
  bool ready_renderer(SDL_Surface* surface);
  bool fill_texture();
  void copy_whole_scale(const window_source_part& part, int scale);
  void paint(SDL_Window* window);
  void take_frame();

  // The monitor's picture as last taken, and the texture that holds it, of a
  // software renderer that draws into the window's surface (on X11 shared
  // memory that the server reads: pages that are never drawn cost nothing).
  std::unique_ptr<uint8_t[]> frame_;
  bool frame_taken_ = false;
  uint64_t frame_generation_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool texture_filled_ = false;  // the texture holds the frame

  surface_seen target_;
  bool surface_stale_ = true;    // the window's surface was replaced: a renderer for the new one
  bool repaint_needed_ = false;  // the window's surface must be drawn again
  bool update_needed_ = false;   // the surface must be put on the screen again
  window_rect drawn_;            // the part of the surface drawn last
};
