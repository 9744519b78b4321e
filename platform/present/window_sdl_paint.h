#pragma once
#include <SDL.h>

// The emulated monitor's picture in the window: taken from the monitor when
// it may have changed, converted once to the window surface's format, and
// painted at the largest whole-number scale, centred on black.

// Forgets the picture taken (a new window).
void window_paint_reset();

// The window was uncovered (its surface is shown again as it is) or resized
// (its surface must be filled again).
void window_paint_exposed();
void window_paint_resized();

// Brings the window's picture up to date.
void window_paint_update(SDL_Window* window);
