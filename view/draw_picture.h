#pragma once
#include <cstdio>

#include "archive/catalogue.h"
#include "context/run_context.h"

// Shows `picture` on the 256-colour screen: what the previous picture left
// cleared, the board's picture shown (board mode), every row drawn twice,
// centred on the screen's picture centre.
void draw_picture(run_context* ctx, FILE* stream, const catalogue_picture& picture);
