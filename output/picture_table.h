#pragma once

#include "archive/catalogue.h"
#include "archive/picture_image.h"
#include "context/run_context.h"

// Makes the colour table of `picture` the run's palette (entries 0 to its
// colour count; the rest stay) and loads the palette on the screen.
void load_picture_table(run_context* ctx, const archive_catalogue& catalogue, const catalogue_picture& picture);

// The same from the table of a picture decoded already.
void load_image_table(run_context* ctx, const picture_image& image);
