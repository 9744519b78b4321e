#include "platform/present/window_sdl_paint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/pc98/monitor.h"
#include "platform/present/window_layout.h"

window_painter::window_painter() : frame_(new uint8_t[monitor_frame_bytes]) {}

void window_painter::drop_renderer() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
  texture_filled_ = false;
}

void window_painter::reset() {
  drop_renderer();
  frame_taken_ = false;
  surface_stale_ = true;
  repaint_needed_ = true;
  update_needed_ = false;
  drawn_ = {};
  target_ = {};
}

// The part of the window that lies on the screens, in window coordinates.
// Only X11 tells where a window is; elsewhere the whole window.
static window_rect on_screen(SDL_Window* window, int width, int height) {
  window_rect whole = {0, 0, width, height};
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return whole;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect d;
    if (SDL_GetDisplayBounds(i, &d) != 0) continue;
    left = any ? std::min(left, d.x) : d.x;
    top = any ? std::min(top, d.y) : d.y;
    right = any ? std::max(right, d.x + d.w) : d.x + d.w;
    bottom = any ? std::max(bottom, d.y + d.h) : d.y + d.h;
    any = true;
  }
  if (!any) return whole;
  int x, y;
  SDL_GetWindowPosition(window, &x, &y);
  return window_overlap(whole, {left - x, top - y, right - left, bottom - top});
}

static bool contains(const window_rect& outer, const window_rect& inner) {
  window_rect both = window_overlap(outer, inner);
  return inner.w == 0 || (both.w == inner.w && both.h == inner.h);
}

static SDL_Rect sdl(const window_rect& r) { return {r.x, r.y, r.w, r.h}; }

// A renderer and texture for the window's present surface.
bool window_painter::ready_renderer(SDL_Surface* surface) {
  surface_seen now = {surface, surface->pixels, surface->w, surface->h};
  bool same = now.surface == target_.surface && now.pixels == target_.pixels && now.w == target_.w && now.h == target_.h;
  if (same && !surface_stale_ && renderer_) return true;
  drop_renderer();
  surface_stale_ = false;
  target_ = now;
  renderer_ = SDL_CreateSoftwareRenderer(surface);
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, surface->format->format, SDL_TEXTUREACCESS_STREAMING, monitor_width,
                                monitor_height);
  }
  if (!texture_) {
    drop_renderer();
    return false;
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  return true;
}

bool window_painter::fill_texture() {
  if (texture_filled_) return true;
  Uint32 format;
  void* pixels;
  int pitch;
  if (SDL_QueryTexture(texture_, &format, nullptr, nullptr, nullptr) != 0 ||
      SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
    return false;
  }
  int converted = SDL_ConvertPixels(monitor_width, monitor_height, SDL_PIXELFORMAT_RGB24, frame_.get(), monitor_width * 3,
                                    format, pixels, pitch);
  SDL_UnlockTexture(texture_);
  texture_filled_ = converted == 0;
  return texture_filled_;
}

// SDL2's software stretch steps through the source in 16.16 fixed point, so
// that a long stretch at a scale of 9 or more lands a pixel one off; a
// stretch of at most this many monitor pixels keeps every square exact.
static int exact_stretch(int scale) { return std::max(1, 65536 / scale / 2 / scale); }

// Copies `part` of the monitor at a whole scale, in stretches that stay exact.
void window_painter::copy_whole_scale(const window_source_part& part, int scale) {
  int step = exact_stretch(scale);
  for (int y = 0; y < part.from.h; y += step) {
    for (int x = 0; x < part.from.w; x += step) {
      SDL_Rect from = {part.from.x + x, part.from.y + y, std::min(step, part.from.w - x), std::min(step, part.from.h - y)};
      SDL_Rect into = {part.into.x + x * scale, part.into.y + y * scale, from.w * scale, from.h * scale};
      SDL_RenderCopy(renderer_, texture_, &from, &into);
    }
  }
}

// Draws the part of the window on the screen: the frame, black around it.
void window_painter::paint(SDL_Window* window) {
  repaint_needed_ = false;
  update_needed_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || !ready_renderer(surface) || !fill_texture()) return;
  window_rect seen = on_screen(window, surface->w, surface->h);
  drawn_ = seen;
  if (seen.w == 0) return;
  SDL_Rect area = sdl(seen);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderFillRect(renderer_, &area);
  window_placement at = window_place(surface->w, surface->h);
  window_source_part part = window_picture_part(at, seen);
  if (part.from.w > 0) {
    if (at.scale == 0) {
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
      SDL_Rect from = sdl(part.from), into = sdl(part.into);
      SDL_RenderCopy(renderer_, texture_, &from, &into);
    } else {
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      copy_whole_scale(part, at.scale);
    }
  }
  SDL_RenderFlush(renderer_);
  SDL_UpdateWindowSurfaceRects(window, &area, 1);
}

// Takes the monitor's picture again when it may have changed.
void window_painter::take_frame() {
  uint64_t generation = monitor_generation();
  if (frame_taken_ && generation == frame_generation_) return;
  monitor_frame(frame_.get());
  frame_taken_ = true;
  frame_generation_ = generation;
  texture_filled_ = false;
  repaint_needed_ = true;
}

void window_painter::update(SDL_Window* window) {
  take_frame();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  window_rect seen = surface ? on_screen(window, surface->w, surface->h) : window_rect{};
  // Moved, the window may show on the screen a part that was never drawn.
  if (!surface || !contains(drawn_, seen)) repaint_needed_ = true;
  if (repaint_needed_) {
    paint(window);
  } else if (update_needed_ && seen.w > 0) {
    update_needed_ = false;
    SDL_Rect area = sdl(seen);
    SDL_UpdateWindowSurfaceRects(window, &area, 1);
  }
}
