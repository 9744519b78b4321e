#pragma once
#include <cstddef>

#include "platform/present/presenter.h"

// The window presenter: the emulated monitor in a window on the desktop, keys
// from that window. Builds without a window library have none.

// Readies it: the presenter when a window can be shown (the build has one and
// a graphical display is reachable), else null with the reason in `why`
// (capacity `cap`) for a run that asked for a window.
const presenter* window_presenter_start(char* why, size_t cap);
