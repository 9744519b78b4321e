#include "output/screen/draw.h"

int16_t prev_width = 640;
int16_t prev_height = 512;

// Without a screen the drawing operations do nothing; clear_previous still
// remembers the size.
void draw_rows(int, int, int, int, const uint8_t*) {}
void load_palette() {}
void clear_previous(int w, int h) {
  prev_width = static_cast<int16_t>(w);
  prev_height = static_cast<int16_t>(h);
}
void fill_box(int, int, int, int, int) {}
void draw_reset() {
  prev_width = 640;
  prev_height = 512;
}
