#pragma once
#include <cstddef>

#include "platform/present/presenter.h"

// The headless presenter: each time it is asked to show the monitor it writes
// the frame to a folder as a 640 x 480 PNG named by a six-digit sequence
// number from 000001.png, and appends a line for it to the folder's
// frames.tsv:
//   NNNNNN.png <TAB> ARCHIVE <TAB> PICTURE <TAB> shown | saved
// (the archive as the console prints it, the picture's BMP name, and whether
// the pause is the one after the picture was drawn or the one at the end of a
// save on [S]; a pause outside any picture, which the program never makes,
// would have both names empty). Keys come from standard input.
//
// Frames are encoded on worker threads while the run goes on, and appear in
// order, each whole (written under a fresh name that no link can stand in
// for, then renamed), its line in frames.tsv before it. Every frame shown is
// out before a wait for a key blocks, and before the run ends
// (presenter_settle). A frame that cannot be written stops the presenter
// (presenter_fail, frame_not_written) and no later frame appears. No
// temporary file stays behind, also when a signal ends the process; a line
// of frames.tsv that cannot be written whole is cut back.
//
// A run that shows frames holds the folder (a lock) from its first look for
// a screen on; a second run into a folder held is refused then
// (presenter_refuse).

// Readies it for folder `dir`: the presenter, or null with the reason in
// `why` (capacity `cap`) when the folder does not exist or cannot be written.
const presenter* frames_presenter_start(const char* dir, char* why, size_t cap);
