#pragma once
#include <cstddef>

#include "platform/present/presenter.h"

// The window presenter: the emulated monitor in a window on the desktop, keys
// from that window. Builds without a window library have none.

// Readies it: the presenter when a window may be shown (the build has one and
// the environment names a graphical display), else null with the reason in
// `why` (capacity `cap`). `required`: the user asked for a window, so the
// display is opened now and one that cannot be opened is a reason too;
// otherwise it is opened only when a viewer run looks for its screen (so that
// converter runs never pay for it), and where it cannot be, the run converts.
const presenter* window_presenter_start(bool required, char* why, size_t cap);
