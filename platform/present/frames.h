#pragma once
#include <cstddef>

#include "platform/present/presenter.h"

// The headless presenter: each time it is asked to show the monitor it writes
// the frame to a folder as a 640 x 480 8-bit RGB PNG named by a six-digit
// sequence number from 000001.png. Each file appears whole (written under
// another name, then renamed), so that a reader that sees it may answer its
// wait. Keys come from standard input.

// Readies it for folder `dir`: the presenter, or null with the reason in
// `why` (capacity `cap`) when the folder does not exist.
const presenter* frames_presenter_start(const char* dir, char* why, size_t cap);
