#include "output/emit.h"

// Placeholders until emission lands.
void emit_picture_4bpp(FILE*, int, int) {}
void emit_picture_8bpp(FILE*, int, int) {}
void save_picture_4bpp(FILE*, int, int) {}
void save_picture_8bpp(FILE*, int, int) {}
int key_pause() { return 0; }
