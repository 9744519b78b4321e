#include "output/screen/screen.h"

#include "output/screen/hardware.h"
#include "platform/pc98/hw.h"
#include "platform/ml_board.h"
#include "platform/ml_display.h"
#include "platform/ml_machine.h"

using namespace screen_hw;

constexpr uint16_t mode_word_256 = 0x310C;  // BH 0x31, AL 0x0C

static void write_mode_commands(const uint8_t (&commands)[5]) {
  for (uint8_t command : commands) hw_port_write(display_mode_port, command);
}

// 16-colour screen, protected settings open, 256 colours and its companion
// setting on, protected settings closed.
static void enter_256_mode() { write_mode_commands({0x01, 0x07, 0x21, 0x69, 0x06}); }

// The same, switching both settings off again.
static void leave_256_mode() { write_mode_commands({0x07, 0x68, 0x20, 0x06, 0x01}); }

int16_t screen_setup(screen_state* screen, presenter& shows, open_result* opened) {
  ml_probe_machine(shows, opened);
  if (!(machine_flags & machine_flag_pc98)) return display_none;
  hw_copy_from_real(screen->window_save, e000_segment, 0, window_save_bytes);
  if (ml_board_open(board_mode_640x480) != -1) return display_board;
  if (!(machine_flags & machine_flag_extended_display)) return display_none;

  ml_30line_hold();
  hw_port_write(mode_status_port, mode_status_select);
  screen->was_256_mode = hw_port_read(mode_status_port) & 1;
  // The BIOS's low byte is not kept: the 0x0C put back is the normal one.
  screen->saved_mode_word = static_cast<uint16_t>((ml_display_mode_bits(0, 0) & 0xFF00) | 0x0C);
  ml_text_layer_off();
  ml_display_mode_bits(0xFFFF, mode_word_256);
  enter_256_mode();
  ml_graphics_layer_on();
  return display_builtin;
}

void screen_restore(int16_t display_mode, const screen_state& screen) {
  if (display_mode == display_builtin) {
    ml_display_mode_bits(0xFFFF, screen.saved_mode_word);
    if (screen.was_256_mode == 0) {
      leave_256_mode();
      ml_graphics_wipe();
      hw_port_write(gdc_command_port, gdc_pitch);
      hw_port_write(gdc_parameter_port, planar_pitch_words);
    } else {
      // The 256-colour mode stays as it was found, the last picture at half light.
      dim_palette(50);
    }
    ml_30line_resume();
    ml_text_layer_on();
  } else if (display_mode == display_board) {
    ml_board_close(1);
    hw_copy_to_real(e000_segment, 0, screen.window_save, window_save_bytes);
  }
}

void show_board_screen(int16_t display_mode, int16_t on) {
  if (display_mode == display_board) ml_board_output(on);
}

static uint8_t scaled(uint8_t component, int16_t percent) {
  // The product is a 16-bit signed number, as the percentage limit says.
  return static_cast<uint8_t>(static_cast<int16_t>(component * percent) / 100);
}

void dim_palette(int16_t percent) {
  for (int i = 0; i < 256; ++i) {
    hw_port_write(palette_index_port, static_cast<uint8_t>(i));
    const uint8_t green = hw_port_read(palette_green_port);
    const uint8_t red = hw_port_read(palette_red_port);
    const uint8_t blue = hw_port_read(palette_blue_port);
    hw_port_write(palette_green_port, scaled(green, percent));
    hw_port_write(palette_red_port, scaled(red, percent));
    hw_port_write(palette_blue_port, scaled(blue, percent));
  }
}
