#pragma once
#include <cstdint>

#include "context/run_error.h"
#include "platform/host/caption.h"
#include "platform/host/console.h"
#include "platform/host/dos_path.h"
#include "platform/host/host.h"
#include "platform/present/presenter.h"
#include "platform/trace_file.h"
#include "stream/cache_stream.h"

// What display_mode holds.
enum : int16_t {
  display_not_probed = -1,  // before the screen was looked for (and after the usage text)
  display_none = 0,         // no 256-colour screen: a converter run
  display_builtin = 1,      // the PC-9821's built-in 256-colour packed-pixel mode
  display_board = 2,        // the accelerator board
};

// Run settings, fixed after start-up apart from the short clearing of
// wait_key while a picture that the user asked for is being saved.
struct run_settings {
  int16_t display_mode = display_not_probed;  // one of the display_ values above
  bool wait_key = true;                       // wait for a key after each shown picture
  bool beep_on_wait = true;                   // ring the bell before each wait
  bool convert_only = false;                  // converter mode: every picture saved unseen
  bool listing = false;                       // --list: the listing is all standard output holds
  bool listing_json = false;                  // --list --json: its rows as JSON Lines
};

// What the screen code keeps from setup to restore, and the area the
// previous picture covered (640 x 512 before the first).
struct screen_state {
  uint16_t saved_mode_word = 0;   // the extended display mode word to put back
  int16_t was_256_mode = 0;       // 1: the 256-colour mode was on before setup
  uint8_t window_save[2560] = {}; // E000h:0000h as setup found it
  int16_t prev_width = 640;
  int16_t prev_height = 512;      // in screen lines
};

// The output folder as the pictures' paths begin: a path ending in "\", a
// bare drive ("A:"), or ".\" by default.
constexpr size_t out_dir_size = host_path_max + 2;

// What the run stands on, made by run/ at start-up (a test makes its own)
// and handed down with the context: the host, the console, the presenter,
// the read stream and the trace. None is null but the trace, without one.
struct run_services {
  host* system = nullptr;
  console* out = nullptr;
  presenter* screen = nullptr;
  cache_stream* stream = nullptr;
  trace_file* trace = nullptr;
};

// The run's whole state, made once at start-up and handed down; a test makes
// a fresh one.
struct run_context {
  run_services io;
  run_settings settings;
  char out_dir[out_dir_size] = {'.', '\\'};
  // The run's colour table: 256 entries of blue, green, red, 0, holding the
  // colours of the table read last (a 16-colour table leaves entries 16-255
  // as they were). BMP files take their tables from it; the screen's palette
  // is loaded from it.
  uint8_t palette[256 * 4] = {};
  picture_caption caption;
  screen_state screen;
  bool damage_told = false;  // an archive was damaged: a run that goes through ends with status 3
  run_error error;           // why the run failed, once a step said outcome::fail
};
