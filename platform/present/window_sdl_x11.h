#pragma once
#include <SDL.h>

// The X server behind SDL2's x11 driver. Xlib's own handlers end the process
// when the connection is lost or the server refuses a request, with lines of
// their own; here either, and the window destroyed from outside, make the
// window's display lost (presenter_fail), and the call into SDL2 that met it
// returns at once. Nothing touches the display after that, not even at the
// end of the run.

// Runs `job`, a call into SDL2 that may talk to the display. False when the
// display is lost: during the job (which is then cut short, since Xlib's
// handler of a lost connection must not return) or before it (the job does
// not run).
bool window_sdl_call(void (*job)());

// Takes Xlib's error handlers over from SDL2 once its x11 video is up, and
// looks at the X events SDL2 receives.
void window_x11_watch();

// The window whose destruction from outside loses the display.
void window_x11_track(SDL_Window* window);

// Where no connection can be made to the X server that DISPLAY names, says
// so as X clients do ("cannot connect to X server :99") into `why`
// (capacity `cap`); empty where one can.
void window_x11_unreachable(char* why, size_t cap);
