/*
 * Keeps the emulated display BIOS state and applies mode words to it, the display controller and
 * the mode port. Line count and scan rate are derived from the stored word, so they cannot
 * disagree with it.
 */
#include "platform/pc98/bios.h"

#include "platform/pc98/gdc.h"
#include "platform/pc98/mode_port.h"

bios_state bios;

void bios_reset() { bios = bios_state{}; }

constexpr uint8_t layout_400 = 0x20;
constexpr uint8_t layout_480 = 0x30;

bool bios_set_mode_word(uint16_t word) {
  const uint8_t al = static_cast<uint8_t>(word);
  const uint8_t bh = static_cast<uint8_t>(word >> 8);
  const bool khz31 = al & 0x04;
  const uint8_t layout = bh & 0x30;
  const uint8_t rows = bh & 0x03;
  // 0x310C passes: AL 0x0C has the 31 kHz bit, BH 0x31 means 480 lines and 25 rows. 0x3108 gets
  // past this test but fails the next.
  if ((al & 0xF8) != 0x08 || (bh & ~0x33) != 0 || rows == 3) return false;
  if (layout == layout_480 && !khz31) return false;  // 480 lines need 31 kHz
  if (layout == layout_400 && rows == 2) return false;
  if (layout != layout_400 && layout != layout_480) return false;

  // AL as 31h gives it back: the scan rate only.
  bios.mode_word = static_cast<uint16_t>(bh << 8 | (khz31 ? 0x0C : 0x08));
  bios.text_shown = false;
  gdc.pitch = 40;
  if (layout == layout_480) {
    mode_port.analog = mode_port.mode_256 = mode_port.display_512k = true;
    gdc.clock_5mhz = true;
  } else {
    mode_port.display_512k = false;
  }
  return true;
}

int bios_graphics_lines() { return (bios.mode_word >> 8 & 0x30) == layout_480 ? 480 : 400; }

bool bios_31khz() { return bios.mode_word & 0x04; }
