#pragma once
#include <cstdint>

#include "archive/catalogue.h"
#include "context/run_context.h"

// One picture of an archive put on the screen, the same whichever way it was
// reached. Going forward each picture loads its colour table (where it has one
// of its own) and draws its pixels (where they are not the picture before's,
// recoloured); the screen then shows the pixels drawn last on colour 0, since
// each drawing clears all that the one before left outside it. A picture
// reached any other way gets the palette and the pixels that the forward order
// would have left.

// The index of the picture of the archive whose pixels the screen shows, or
// no_picture_drawn when none of its pictures is on the screen.
constexpr int no_picture_drawn = -1;

// The palette that a run going forward through the archive holds at picture
// `index`: `entry` (the palette as the run entered the archive, 256 entries of
// blue, green, red, 0) with the colour tables loaded up to that picture laid
// over it, into `palette`. Reads at most one table per size of table.
void palette_at(const archive_catalogue& catalogue, int index, const uint8_t* entry, uint8_t* palette);

// Shows picture `index` going on from the picture before it (or from the last
// picture of the archive before): its table loaded where it loads one, its
// place in the caption, its pixels drawn where they are its own; `*drawn`
// follows. The steps of a forward run, in its order.
void show_next(run_context* ctx, const archive_catalogue& catalogue, int index, int* drawn);

// Shows picture `index` reached any other way (back, or by a jump), as going
// forward shows it: the palette that palette_at works out from `entry`, made
// the run's and loaded; the pixels of the picture that drew them for it,
// unless `*drawn` says they are on the screen already; its place in the caption.
void show_reached(run_context* ctx, const archive_catalogue& catalogue, int index, const uint8_t* entry, int* drawn);
