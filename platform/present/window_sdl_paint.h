#pragma once
#include <SDL.h>

// The emulated monitor's picture in the window: taken from the monitor when
// it may have changed into one 640 x 480 texture, which SDL2's renderer
// scales into the window (at the largest whole-number scale, each monitor
// pixel a square, or scaled down smoothly in a window smaller than the
// monitor), centred on black. Only the part of the window that lies on the
// screen is drawn, so a window far larger than the screen costs no more.

// Forgets the picture taken and what was drawn (a new window).
void window_paint_reset();

// The window was uncovered (its surface is shown again as it is) or resized
// (its surface must be drawn again).
void window_paint_exposed();
void window_paint_resized();

// Brings the window's picture up to date.
void window_paint_update(SDL_Window* window);
