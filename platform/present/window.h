#pragma once
#include <memory>
#include <string>

#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/present/presenter.h"

// The window presenter: the emulated monitor in a window on the desktop, keys
// from that window. Builds without a window library have none.

// Readies it without connecting to any display (a converter run and the usage
// text never do): the display is opened when a viewer run looks for its
// screen. `required`: the user asked for a window, so the presenter is given
// even where none can be had, and its open then refuses the run (saying why
// on `out`'s standard error). Otherwise null, with the reason as the user is
// told it in `why` ("no display", or that the build has none), where no
// window may be shown; a named display that cannot be opened or cannot show
// the pictures makes its open say converting, with its converting note.
std::unique_ptr<presenter> window_presenter_start(host& system, console& out, bool required, std::string* why);
