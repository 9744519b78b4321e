#include "platform/present/window_sdl_paint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/pc98/monitor.h"
#include "platform/present/window_layout.h"

constexpr int max_bytes_per_pixel = 4;

// The monitor's picture as last taken, and in the window surface's format.
static uint8_t frame[monitor_frame_bytes];
static bool frame_taken = false;
static uint64_t frame_generation = 0;
static uint8_t converted[monitor_width * monitor_height * max_bytes_per_pixel];
static Uint32 converted_format = SDL_PIXELFORMAT_UNKNOWN;

static bool repaint_needed = false;  // the window's surface must be filled again
static bool update_needed = false;   // the surface must be put on the screen again

void window_paint_reset() {
  frame_taken = false;
  converted_format = SDL_PIXELFORMAT_UNKNOWN;
  repaint_needed = true;
  update_needed = false;
}

void window_paint_exposed() { update_needed = true; }
void window_paint_resized() { repaint_needed = true; }

// One pixel of `bytes` bytes; the usual desktop format, a 4-byte word, as one
// word (several times quicker than a copy of any length).
static inline void put_pixel(uint8_t* to, const uint8_t* from, int bytes) {
  if (bytes == 4) {
    uint32_t pixel;
    std::memcpy(&pixel, from, 4);
    std::memcpy(to, &pixel, 4);
  } else {
    std::memcpy(to, from, bytes);
  }
}

// Fills the visible part of `surface` with the converted frame at `at`,
// each monitor pixel a square of at.scale pixels.
static void copy_scaled(SDL_Surface* surface, window_placement at) {
  int bytes = surface->format->BytesPerPixel;
  int left = std::max(0, at.x);
  int right = std::min(surface->w, at.x + monitor_width * at.scale);
  int top = std::max(0, at.y);
  int bottom = std::min(surface->h, at.y + monitor_height * at.scale);
  uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
  for (int y = top; y < bottom; ++y) {
    uint8_t* line = pixels + static_cast<size_t>(y) * surface->pitch;
    if (y > top && (y - at.y) % at.scale != 0) {
      // Another line of the same monitor line: the one above again.
      std::memcpy(line + left * bytes, line - surface->pitch + left * bytes, (right - left) * bytes);
      continue;
    }
    const uint8_t* source = converted + static_cast<size_t>((y - at.y) / at.scale) * monitor_width * bytes;
    int column = (left - at.x) / at.scale;
    int run = at.scale - (left - at.x) % at.scale;  // the first column may be cut at the left
    for (int x = left; x < right; ++column, run = at.scale) {
      const uint8_t* pixel = source + column * bytes;
      for (int end = std::min(x + run, right); x < end; ++x) put_pixel(line + x * bytes, pixel, bytes);
    }
  }
}

// Draws the frame into the window, black around it.
static void paint(SDL_Window* window) {
  repaint_needed = false;
  update_needed = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || surface->format->BytesPerPixel > max_bytes_per_pixel) return;
  if (converted_format != surface->format->format) {
    int pitch = monitor_width * surface->format->BytesPerPixel;
    if (SDL_ConvertPixels(monitor_width, monitor_height, SDL_PIXELFORMAT_RGB24, frame, monitor_width * 3,
                          surface->format->format, converted, pitch) != 0) {
      return;
    }
    converted_format = surface->format->format;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  copy_scaled(surface, window_place(surface->w, surface->h));
  SDL_UpdateWindowSurface(window);
}

// Takes the monitor's picture again when it may have changed.
static void take_frame() {
  uint64_t generation = monitor_generation();
  if (frame_taken && generation == frame_generation) return;
  monitor_frame(frame);
  frame_taken = true;
  frame_generation = generation;
  converted_format = SDL_PIXELFORMAT_UNKNOWN;
  repaint_needed = true;
}

void window_paint_update(SDL_Window* window) {
  take_frame();
  if (repaint_needed) {
    paint(window);
  } else if (update_needed) {
    update_needed = false;
    SDL_UpdateWindowSurface(window);
  }
}
