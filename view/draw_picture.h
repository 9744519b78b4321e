#pragma once

#include "archive/picture_image.h"
#include "context/run_context.h"

// Shows `image` on the 256-colour screen: what the previous picture left
// cleared, the board's picture shown (board mode), every row drawn twice,
// centred on the screen's picture centre.
void draw_picture(run_context* ctx, const picture_image& image);
