#pragma once
#include <cstddef>

#include "platform/host/caption.h"

// The window's title says where the user is: "datvista - BG.DAT (1/15) -
// BG0a.bmp (11/184)" (the archive's place among the files matched, where
// told, and the picture's among the archive's), followed by " - saved PATH" while a save is noted (the saved
// picture's own pause and the next picture); "datvista" alone before the
// first picture. Written into `out` (capacity `cap`) as UTF-8: a byte of a
// name that is not UTF-8 (a file system's other encoding) becomes U+FFFD.
void window_title(const picture_caption& caption, char* out, size_t cap);
