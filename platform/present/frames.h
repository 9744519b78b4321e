#pragma once
#include <memory>
#include <string>

#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/present/presenter.h"

// The headless presenter: each time it is asked to show the monitor it writes
// the frame to a folder as a 640 x 480 PNG named by a six-digit sequence
// number from 000001.png, and appends a line for it to the folder's
// frames.tsv:
//   NNNNNN.png <TAB> ARCHIVE <TAB> PICTURE <TAB> shown | saved
// (the archive as the console prints it, the picture's BMP name, and whether
// the pause is the one after the picture was drawn or the one at the end of a
// save on [S]; a pause outside any picture, which the program never makes,
// would have both names empty). Keys come from the host's standard input.
//
// Frames are encoded on worker threads while the run goes on, and appear in
// order, each whole (a file the host makes whole), its line in frames.tsv
// before it. Every frame shown is out before a wait for a key blocks, and
// before the run ends (settle). A frame that cannot be written stops the
// presenter (its calls then say frame_not_written) and no later frame
// appears. No temporary file stays behind, also when the process is ended
// from outside; a line of frames.tsv that cannot be written whole is cut
// back.
//
// A run that shows frames holds the folder (the host's folder lock) from its
// first look for a screen on; a second run into a folder held is refused then
// (its open says why on `out`'s standard error).

// Readies it for folder `dir` (a DOS-form path): the presenter, or null with
// the reason in `why` when the folder does not exist or cannot be written.
std::unique_ptr<presenter> frames_presenter_start(host& system, console& out, const char* dir, std::string* why);
