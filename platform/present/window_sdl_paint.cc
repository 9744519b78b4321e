#include "platform/present/window_sdl_paint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/pc98/monitor.h"
#include "platform/present/window_layout.h"

// The monitor's picture as last taken, and the texture that holds it, of a
// software renderer that draws into the window's surface (on X11 shared
// memory that the server reads: pages that are never drawn cost nothing).
static uint8_t frame[monitor_frame_bytes];
static bool frame_taken = false;
static uint64_t frame_generation = 0;
static SDL_Renderer* renderer = nullptr;
static SDL_Texture* texture = nullptr;
static bool texture_filled = false;  // the texture holds the frame

// The surface the renderer draws into. SDL2 replaces the window's surface
// when the window's size changes, at times before the event that says so.
struct surface_seen {
  SDL_Surface* surface = nullptr;
  void* pixels = nullptr;
  int w = 0, h = 0;
};
static surface_seen target;
static bool surface_stale = true;  // the window's surface was replaced: a renderer for the new one
static bool repaint_needed = false;  // the window's surface must be drawn again
static bool update_needed = false;   // the surface must be put on the screen again
static window_rect drawn;            // the part of the surface drawn last

static void drop_renderer() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  texture = nullptr;
  renderer = nullptr;
  texture_filled = false;
}

void window_paint_reset() {
  drop_renderer();
  frame_taken = false;
  surface_stale = true;
  repaint_needed = true;
  update_needed = false;
  drawn = {};
  target = {};
}

void window_paint_exposed() { update_needed = true; }

void window_paint_resized() {
  surface_stale = true;
  repaint_needed = true;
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
static bool ready_renderer(SDL_Surface* surface) {
  surface_seen now = {surface, surface->pixels, surface->w, surface->h};
  bool same = now.surface == target.surface && now.pixels == target.pixels && now.w == target.w && now.h == target.h;
  if (same && !surface_stale && renderer) return true;
  drop_renderer();
  surface_stale = false;
  target = now;
  renderer = SDL_CreateSoftwareRenderer(surface);
  if (renderer) {
    texture = SDL_CreateTexture(renderer, surface->format->format, SDL_TEXTUREACCESS_STREAMING, monitor_width,
                                monitor_height);
  }
  if (!texture) {
    drop_renderer();
    return false;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  return true;
}

static bool fill_texture() {
  if (texture_filled) return true;
  Uint32 format;
  void* pixels;
  int pitch;
  if (SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0 ||
      SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
    return false;
  }
  int converted = SDL_ConvertPixels(monitor_width, monitor_height, SDL_PIXELFORMAT_RGB24, frame, monitor_width * 3,
                                    format, pixels, pitch);
  SDL_UnlockTexture(texture);
  texture_filled = converted == 0;
  return texture_filled;
}

// SDL2's software stretch steps through the source in 16.16 fixed point, so
// that a long stretch at a scale of 9 or more lands a pixel one off; a
// stretch of at most this many monitor pixels keeps every square exact.
static int exact_stretch(int scale) { return std::max(1, 65536 / scale / 2 / scale); }

// Copies `part` of the monitor at a whole scale, in stretches that stay exact.
static void copy_whole_scale(const window_source_part& part, int scale) {
  int step = exact_stretch(scale);
  for (int y = 0; y < part.from.h; y += step) {
    for (int x = 0; x < part.from.w; x += step) {
      SDL_Rect from = {part.from.x + x, part.from.y + y, std::min(step, part.from.w - x), std::min(step, part.from.h - y)};
      SDL_Rect into = {part.into.x + x * scale, part.into.y + y * scale, from.w * scale, from.h * scale};
      SDL_RenderCopy(renderer, texture, &from, &into);
    }
  }
}

// Draws the part of the window on the screen: the frame, black around it.
static void paint(SDL_Window* window) {
  repaint_needed = false;
  update_needed = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || !ready_renderer(surface) || !fill_texture()) return;
  window_rect seen = on_screen(window, surface->w, surface->h);
  drawn = seen;
  if (seen.w == 0) return;
  SDL_Rect area = sdl(seen);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderFillRect(renderer, &area);
  window_placement at = window_place(surface->w, surface->h);
  window_source_part part = window_picture_part(at, seen);
  if (part.from.w > 0) {
    if (at.scale == 0) {
      SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
      SDL_Rect from = sdl(part.from), into = sdl(part.into);
      SDL_RenderCopy(renderer, texture, &from, &into);
    } else {
      SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
      copy_whole_scale(part, at.scale);
    }
  }
  SDL_RenderFlush(renderer);
  SDL_UpdateWindowSurfaceRects(window, &area, 1);
}

// Takes the monitor's picture again when it may have changed.
static void take_frame() {
  uint64_t generation = monitor_generation();
  if (frame_taken && generation == frame_generation) return;
  monitor_frame(frame);
  frame_taken = true;
  frame_generation = generation;
  texture_filled = false;
  repaint_needed = true;
}

void window_paint_update(SDL_Window* window) {
  take_frame();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  window_rect seen = surface ? on_screen(window, surface->w, surface->h) : window_rect{};
  // Moved, the window may show on the screen a part that was never drawn.
  if (!surface || !contains(drawn, seen)) repaint_needed = true;
  if (repaint_needed) {
    paint(window);
  } else if (update_needed && seen.w > 0) {
    update_needed = false;
    SDL_Rect area = sdl(seen);
    SDL_UpdateWindowSurfaceRects(window, &area, 1);
  }
}
