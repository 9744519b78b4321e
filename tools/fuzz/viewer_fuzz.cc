// libFuzzer target over viewer runs: the TIM layouts (one, a pair, a table)
// and ITEM's raw records, drawn on each kind of emulated machine, with keys
// scripted from the input. See fuzz_run.h for how the archive is made and the
// pictures saved on [S] are kept in memory.
//
// An input is: a byte that picks the archive name, a byte that picks the
// machine (and whether the run waits for keys, as without -k), a byte that
// says how many key bytes follow (its top bit: the first pause's frame is
// held against the monitor's RGB picture), the key bytes, then the archive. A key
// byte's top bit makes it typed ahead (waiting before the first wait); its low
// bits pick [S], [s], [ESC] or another key. Frames are not written: a
// presenter of the target's own looks at the machine at each pause.
//
// Checked beyond the sanitizers and fuzz_run's checks, at every pause and at
// the end: no access went unanswered (trace_unhandled), no call reached a
// closed board (board.refused); in the built-in mode the frame buffer below
// line 463, which the program must not draw, is as the machine started; with
// the board shown, its palette is the run's colour table (drawing that ran
// past the surface's end would land in it) and it is open and shown; a pause
// comes only inside a picture of the archive; a machine without a 256-colour
// screen converts and shows nothing. Each paused screen also goes through the
// monitor and the frames presenter's PNG encoder and is read back
// (frame_check.h).

#include <cstring>

#include "globals/palette.h"
#include "globals/quit.h"
#include "globals/settings.h"
#include "output/screen/hardware.h"
#include "output/screen/screen.h"
#include "platform/caption.h"
#include "platform/host_start.h"
#include "platform/pc98/board.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/trace.h"
#include "tools/fuzz/frame_check.h"
#include "tools/fuzz/fuzz_run.h"

namespace {

// ITEM is the raw layout cheap enough to draw here: 28 small pictures. BG and
// HITO draw hundreds of full-size pictures whatever the input holds.
const archive_kind kinds[] = {
    {"CONFIG.DAT", &fuzz_run::single_tim_table, false}, {"TITLE.DAT", &fuzz_run::single_tim_table, false},
    {"BJ.DAT", &tim_pair_table, true},        {"JOKER.DAT", &tim_pair_table, true},
    {"MEMO.DAT", &memo_table, true},          {"PLYCHG.DAT", &plychg_table, true},
    {"SAVELOAD.DAT", &saveload_table, true},  {"SLIDE1.DAT", &slide1_table, true},
    {"SUIRI.DAT", &suiri_table, true},        {"TEL.DAT", &tel_table, true},
    {"ITEM.DAT", nullptr, false},
};
constexpr int kind_count = sizeof kinds / sizeof kinds[0];

// By their DATVISTA_MACHINE names: the built-in mode entered from the
// 16-colour screen or already on, the board, and a PC-98 without either.
const char* const machines[] = {"pc9821", "pc9821-256", "pc9821+board", "pc9821-256+board", "pc98"};
constexpr int machine_count = sizeof machines / sizeof machines[0];
pc98_config machine_configs[machine_count];

constexpr int max_keys = 15;
constexpr int first_hidden_line = 464;  // the built-in mode draws lines 0 to 463
constexpr size_t hidden_bytes = frame_bytes - first_hidden_line * frame_width;
uint8_t hidden_at_start[hidden_bytes];

// The input asks for its first pause to be held against the monitor's RGB
// picture too.
bool against_rgb = false;
// The pauses of an input whose frames are encoded and read back: enough to
// reach every kind of screen, few enough that an archive of many pictures
// stays quick.
constexpr int encoded_pauses = 4;

struct key_script {
  char waiting[max_keys + 1];  // typed ahead, taken first
  char answers[max_keys + 1];  // one per wait
  int next_waiting, waiting_count;
  int next_answer, answer_count;
  bool ended;
  int shows;
};
key_script keys;

char key_of(uint8_t byte) {
  switch (byte & 7) {
    case 0: return 'S';
    case 1: return 's';
    case 2: return 0x1B;
    case 3: return '\r';
    default: return 'n';
  }
}

// A machine in its 8-colour mode has nothing at E0000h: the copy of it that
// the program keeps across board mode reads nothing there, and its write-back
// at the end of a board run goes nowhere. No other access may go unanswered.
bool window_save_unanswered = false;

void check_machine(const char* when, bool at_end = false) {
  using fuzz_run::fail;
  const size_t expected = window_save_unanswered ? (at_end && display_mode == display_board ? 2 : 1) : 0;
  if (trace_unhandled() != expected) {
    char line[trace_line_max];
    trace_format(trace_first_unhandled(), line);
    std::fprintf(stderr, "viewer_fuzz: %zu unanswered, the first: %s\n", trace_unhandled(), line);
    fail("an access no device answered", when);
  }
  if (board.refused != 0) fail("a call on a closed board", when);
  if (std::memcmp(memory.frame + first_hidden_line * frame_width, hidden_at_start, hidden_bytes) != 0)
    fail("drawn below line 463 of the frame buffer", when);
}

void check_pause() {
  using fuzz_run::fail;
  check_machine("at a pause");
  const picture_caption& now = caption_now();
  if (keys.shows <= encoded_pauses) {
    if (const char* wrong = frame_check::check_screen(keys.shows == 1 && against_rgb)) fail(wrong, now.picture);
  }
  if (now.archive[0] == 0 || now.place < 1) fail("a pause outside any picture", now.archive);
  if (display_mode == display_board) {
    if (!board.open || !board.output) fail("the board not shown at a pause", now.picture);
    for (int i = 0; i < 256; ++i) {
      const uint8_t* entry = palette + i * 4;  // blue, green, red, 0
      if (board.red[i] != entry[2] || board.green[i] != entry[1] || board.blue[i] != entry[0])
        fail("the board's palette is not the picture's colours", now.picture);
    }
  }
}

bool open_screen() { return true; }
void show() {
  ++keys.shows;
  check_pause();
}
int poll_key() {
  if (keys.next_waiting == keys.waiting_count) return -1;
  return static_cast<unsigned char>(keys.waiting[keys.next_waiting++]);
}
void wait_for_input() {
  if (keys.next_answer == keys.answer_count) {
    keys.ended = true;
    return;
  }
  keys.waiting[keys.waiting_count++] = keys.answers[keys.next_answer++];
}
bool input_ended() { return keys.ended && keys.next_waiting == keys.waiting_count; }
void close_nothing() {}

const presenter scripted_presenter = {open_screen, show, poll_key, wait_for_input, input_ended, close_nothing};

// One viewer run of the archive on `machine`, and the checks.
void fuzz_view(const archive_kind& kind, int machine, bool waits, const uint8_t* key_bytes, int key_count,
               const uint8_t* data, size_t size) {
  using namespace fuzz_run;
  char path[600];
  if (!fuzz_prepare(kind, data, size, path)) return;
  run_state_reset();
  pc98_configure(machine_configs[machine]);
  std::memcpy(hidden_at_start, memory.frame + first_hidden_line * frame_width, hidden_bytes);
  keys = key_script{};
  for (int i = 0; i < key_count; ++i) {
    const char key = key_of(key_bytes[i]);
    if (key_bytes[i] & 0x80) {
      keys.waiting[keys.waiting_count++] = key;
    } else {
      keys.answers[keys.answer_count++] = key;
    }
  }
  presenter_install(&scripted_presenter);
  console_set_sink(discard_console);
  std::snprintf(out_path, sizeof out_path, "%s\\", out_dir_path);
  if (!waits) wait_key = 0;
  beep_on_wait = 0;
  const int descriptors = open_descriptors();
  volatile int16_t screen = display_none;  // set between setjmp and the jump back
  if (setjmp(run_ended) == 0) {
    screen = display_mode = screen_setup();
    const trace_entry first = trace_first_unhandled();
    window_save_unanswered = trace_unhandled() == 1 && first.kind == trace_kind::copy_from &&
                             first.where == 0xE0000 && first.value == screen_hw::window_save_bytes;
    if (display_mode == display_none) {
      wait_key = 0;
      convert_only = 1;
    }
    dispatch_archive(path);
    quit_with_message(nullptr, exit_normal);  // gives the screen back; the exit hook jumps back
  }
  fuzz_close_after_jump();
  if (open_descriptors() != descriptors) fail("a file left open", kind.file);
  check_machine("after the run", true);
  if (std::strcmp(machines[machine], "pc98") == 0 && (screen != display_none || keys.shows != 0))
    fail("a machine without a 256-colour screen showed pictures", kind.file);
  cache_stream_reset();
  check_nothing_else_written(kind.file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_start("viewer_fuzz", kinds, kind_count);
  for (int i = 0; i < machine_count; ++i)
    if (!parse_machine_setting(machines[i], &machine_configs[i])) fuzz_run::fail("unknown machine", machines[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const archive_kind& kind = kinds[data[0] % kind_count];
  const int machine = (data[1] & 0x7F) % machine_count;
  const bool waits = (data[1] & 0x80) != 0;
  const int key_count = data[2] % (max_keys + 1);
  against_rgb = (data[2] & 0x80) != 0;
  if (size < 3u + key_count) return 0;
  fuzz_view(kind, machine, waits, data + 3, key_count, data + 3 + key_count, size - 3 - key_count);
  return 0;
}
