#include "output/bmp.h"

const uint8_t bmp_header_template[54] = {};

// Placeholders until the BMP writer lands.
void write_bmp_header(FILE*, int, int, int) {}
void write_or_quit(const void*, size_t, size_t, FILE*) {}
