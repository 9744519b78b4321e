#include "output/screen/vram.h"

#include "output/screen/hardware.h"
#include "platform/pc98/hw.h"

using namespace screen_hw;

constexpr int vram_columns = 640;
constexpr int vram_last_line = 463;

static void select_bank(uint32_t bank) {
  hw_poke16(e000_segment, bank_register_offset, static_cast<uint16_t>(bank));
}

void vram_put_row(int x, int y, int width, const uint8_t* pixels) {
  if (y < 0 || y > vram_last_line) return;
  // A row that starts left of the screen is cut at its edge, as the board
  // cuts it: a picture wider than the screen shows its middle.
  if (x < 0) {
    if (width <= -x) return;  // wholly left of the screen
    pixels += -x;
    width += x;
    x = 0;
  }
  if (x > vram_columns - 1 || width <= 0) return;
  if (x + width > vram_columns) width = vram_columns - x;
  const uint32_t linear = static_cast<uint32_t>(y) * vram_columns + static_cast<uint32_t>(x);
  const uint32_t bank = linear >> 15;
  const uint32_t offset = linear & (vram_bank_bytes - 1);
  // The bank register is written before every row, never cached.
  select_bank(bank);
  if (offset + static_cast<uint32_t>(width) <= vram_bank_bytes) {
    hw_copy_to_real(vram_window_segment, static_cast<uint16_t>(offset), pixels, static_cast<uint32_t>(width));
    return;
  }
  // The row crosses the end of the bank: the rest goes to the start of the next.
  const uint32_t first = vram_bank_bytes - offset;
  hw_copy_to_real(vram_window_segment, static_cast<uint16_t>(offset), pixels, first);
  select_bank(bank + 1);
  hw_copy_to_real(vram_window_segment, 0, pixels + first, static_cast<uint32_t>(width) - first);
}

void vram_put_rows(int x, int y, int width, int count, const uint8_t* pixels) {
  // The source moves on by the whole width, also where a row was cut.
  for (int i = 0; i < count; ++i) vram_put_row(x, y + i, width, pixels + static_cast<long>(i) * width);
}
