// libFuzzer target over viewer runs: the TIM layouts (one, a pair, a table)
// and ITEM's raw records, drawn on each kind of emulated machine, with keys
// scripted from the input. See fuzz_run.h for how the archive is made and read
// and the pictures saved on [S] are kept in memory. The screen is set up and
// given back around the archive as a run does around its archives.
//
// An input is: a byte that picks the archive name, a byte that picks the
// machine (and whether the run waits for keys, as without -k), a byte that
// says how many key bytes follow (its top bit: the first pause's frame is
// held against the monitor's RGB picture; the next: the keys come from a pipe,
// a script of which none is dropped), the key bytes, then the archive. A key
// byte's top bit makes it typed ahead (waiting before the first wait); its low
// four bits pick [S], [s], [ESC], [q], a move back, a jump (Home, End, the
// page keys) or a key that goes on, or with its bit 6 a digit of a count, g,
// G, p, P, Enter or a key that types nothing. Frames are not written: a presenter of
// the target's own looks at the machine at each pause.
//
// Checked beyond the sanitizers and fuzz_run's checks, at every pause and at
// the end: no access went unanswered (trace_unhandled), no call reached a
// closed board (board.refused); in the built-in mode the frame buffer below
// line 463, which the program must not draw, is as the machine started; with
// the board shown, its palette is the run's colour table (drawing that ran
// past the surface's end would land in it) and it is open and shown; a pause
// comes only inside a picture of the archive; a machine without a 256-colour
// screen converts and shows nothing; the run stops, fails or goes through
// only as its keys and its presenter allow. Each paused screen also goes
// through the monitor and the frames presenter's PNG encoder and is read back
// (frame_check.h). Where the keys move back or jump, a run of the same machine
// without waits goes first, and every pause of the keyed run must show the
// frame (indexes and all 256 palette entries) that it showed for that picture.

#include <cstring>
#include <memory>
#include <string>

#include "output/screen/hardware.h"
#include "output/screen/screen.h"
#include "platform/host/caption.h"
#include "platform/host/key_codes.h"
#include "platform/host_start.h"
#include "platform/pc98/board.h"
#include "platform/pc98/memory.h"
#include "platform/pc98/trace.h"
#include "tools/fuzz/frame_check.h"
#include "tools/fuzz/fuzz_run.h"
#include "view/view_archive.h"

namespace {

// Two names of the single-TIM layout (the others read alike), every table
// layout, and ITEM, the raw layout cheap enough to draw here: 28 small
// pictures. BG and HITO draw hundreds of full-size pictures whatever the
// input holds. In the seeds' order; the layouts are the name table's.
const char* const names[] = {"config", "title",    "bj",     "joker", "memo", "plychg",
                             "saveload", "slide1", "suiri", "tel",   "item"};
constexpr int kind_count = sizeof names / sizeof names[0];
archive_kind kinds[kind_count];

run_context ctx;  // the run's state, which the checks at the pauses look at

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
  int waiting[max_keys + 1];  // typed ahead, taken first
  int answers[max_keys + 1];  // one per wait
  int next_waiting, waiting_count;
  int next_answer, answer_count;
  bool ended;
  bool from_pipe;
  int shows;
};
key_script keys;

// A key byte's low bits: every answer a pause tells apart, the moves back and
// the jumps among them, and keys that go on.
int key_of(uint8_t byte) {
  static const int keys_by_byte[16] = {'S',      's',       0x1B,          '\r',          key_left,    key_home,
                                       key_end,  key_up,    key_page_down, key_page_up,   key_backspace, 'q',
                                       key_right, ' ',      'n',           key_delete_char};
  static const int count_keys[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'g', 'G', 'p', 'P', '\n',
                                     key_special};
  return (byte & 0x40) ? count_keys[byte & 15] : keys_by_byte[byte & 15];
}

bool moves_other_than_on(int key) {
  return key == key_left || key == key_up || key == key_home || key == key_end || key == key_page_down ||
         key == key_page_up || key == key_backspace || key == key_delete_char || (key >= '0' && key <= '9') ||
         key == 'g' || key == 'G' || key == 'p' || key == 'P';
}

// Each picture's frame as a forward run over the archive shows it (a run of
// the same machine without waits), by place: a checksum of the monitor's
// indexes and palette, or of its RGB picture where it has no indexed one.
// A run whose keys move back or jump must show each picture so.
struct forward_frames {
  bool recording = false;
  bool checking = false;
  uint32_t by_place[4096];
  bool known[4096];
};
forward_frames forward;

struct frame_room {
  uint8_t indexes[monitor_frame_bytes / 3];
  uint8_t palette[256 * 3];
  uint8_t rgb[monitor_frame_bytes];
};
frame_room shown_frame;

uint32_t frame_checksum() {
  if (monitor_indexed(shown_frame.indexes, shown_frame.palette)) {
    const uint32_t rows = libdeflate_crc32(0, shown_frame.indexes, sizeof shown_frame.indexes);
    return libdeflate_crc32(rows, shown_frame.palette, sizeof shown_frame.palette);
  }
  monitor_frame(shown_frame.rgb);
  return libdeflate_crc32(1, shown_frame.rgb, sizeof shown_frame.rgb);
}

// A machine in its 8-colour mode has nothing at E0000h: the copy of it that
// the program keeps across board mode reads nothing there, and its write-back
// at the end of a board run goes nowhere. No other access may go unanswered.
bool window_save_unanswered = false;

void check_machine(const char* when, bool at_end = false) {
  using fuzz_run::fail;
  const int16_t display_mode = ctx.settings.display_mode;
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

void check_forward_frame(const picture_caption& now) {
  using fuzz_run::fail;
  const int at = now.place - 1;
  if (at >= static_cast<int>(sizeof forward.known)) return;
  if (forward.recording && !forward.known[at]) {
    forward.by_place[at] = frame_checksum();
    forward.known[at] = true;
  } else if (forward.checking) {
    if (!forward.known[at]) fail("a picture the forward run never showed", now.picture);
    if (frame_checksum() != forward.by_place[at]) fail("a picture reached by the keys shows another frame", now.picture);
  }
}

void check_pause(const picture_caption& now) {
  using fuzz_run::fail;
  check_machine("at a pause");
  if (keys.shows <= encoded_pauses && !forward.recording) {
    if (const char* wrong = frame_check::check_screen(keys.shows == 1 && against_rgb)) fail(wrong, now.picture);
  }
  if (now.archive[0] == 0 || now.place < 1 || now.place > now.pictures) fail("a pause outside any picture", now.archive);
  if (ctx.settings.display_mode == display_board) {
    if (!board.open || !board.output) fail("the board not shown at a pause", now.picture);
    for (int i = 0; i < 256; ++i) {
      const uint8_t* entry = ctx.palette + i * 4;  // blue, green, red, 0
      if (board.red[i] != entry[2] || board.green[i] != entry[1] || board.blue[i] != entry[0])
        fail("the board's palette is not the picture's colours", now.picture);
    }
  }
  check_forward_frame(now);
}

// The keys of the input, and the checks at each pause.
class scripted_presenter final : public presenter {
 public:
  open_result open() override { return open_result::opened; }
  const std::string& converting_note() const override { return note_; }
  screen_status show(const picture_caption& caption) override {
    ++keys.shows;
    check_pause(caption);
    return {};
  }
  int poll_key(screen_status*) override {
    if (keys.next_waiting == keys.waiting_count) return -1;
    return keys.waiting[keys.next_waiting++];
  }
  void wait_for_input() override {
    if (keys.next_answer == keys.answer_count) {
      keys.ended = true;
      return;
    }
    keys.waiting[keys.waiting_count++] = keys.answers[keys.next_answer++];
  }
  bool input_ended() override { return keys.ended && keys.next_waiting == keys.waiting_count; }
  bool keys_are_script() override { return keys.from_pipe; }
  screen_status settle() override { return {}; }
  void close() override {}

 private:
  std::string note_;
};
scripted_presenter scripted;

bool ends_run(int key) { return key == 0x1B || key == 'q'; }

// Keys that could end the run: an [ESC] or [q] (also typed ahead), or the end
// of the script at a wait.
bool may_stop(bool waits) {
  for (int i = 0; i < keys.waiting_count; ++i)
    if (ends_run(keys.waiting[i])) return true;
  for (int i = 0; i < keys.answer_count; ++i)
    if (ends_run(keys.answers[i])) return true;
  return waits;
}

// One viewer run of the archive at `path` on `machine` with the keys in
// `keys`, the screen set up and given back around it; how it ended.
outcome view_once(const archive_kind& kind, int machine, bool waits, const char* path) {
  using namespace fuzz_run;
  fuzz_start_run(&ctx);
  pc98_configure(machine_configs[machine]);
  std::memcpy(hidden_at_start, memory.frame + first_hidden_line * frame_width, hidden_bytes);
  ctx.io.screen = &scripted;
  run_settings& settings = ctx.settings;
  settings.convert_only = false;
  settings.wait_key = waits;
  settings.beep_on_wait = false;
  const int descriptors = open_descriptors();
  open_result opened = open_result::converting;
  settings.display_mode = screen_setup(&ctx.screen, scripted, &opened);
  const trace_entry first = trace_first_unhandled();
  window_save_unanswered = trace_unhandled() == 1 && first.kind == trace_kind::copy_from &&
                           first.where == 0xE0000 && first.value == screen_hw::window_save_bytes;
  const int16_t screen = settings.display_mode;
  if (screen == display_none) {
    settings.wait_key = false;
    settings.convert_only = true;
  }
  auto catalogue = std::make_unique<archive_catalogue>();  // holds a host-sized path
  fuzz_read(&ctx, kind, path, catalogue.get());
  const outcome how = settings.convert_only ? convert_archive(&ctx, *catalogue) : view_archive(&ctx, *catalogue);
  fuzz_close(catalogue.get());
  screen_restore(settings.display_mode, ctx.screen);
  if (open_descriptors() != descriptors) fail("a file left open", kind.file);
  fuzz_end_run(kind.file);
  check_machine("after the run", true);
  if (std::strcmp(machines[machine], "pc98") == 0 && (screen != display_none || keys.shows != 0))
    fail("a machine without a 256-colour screen showed pictures", kind.file);
  return how;
}

// One viewer run of the archive on `machine`, and the checks; where its keys
// move back or jump, a forward run before it gives each picture's frame.
void fuzz_view(const archive_kind& kind, int machine, bool waits, bool from_pipe, const uint8_t* key_bytes,
               int key_count, const uint8_t* data, size_t size) {
  using namespace fuzz_run;
  char path[600];
  if (!fuzz_prepare(kind, data, size, path)) return;
  bool jumps = false;
  for (int i = 0; i < key_count; ++i) jumps = jumps || moves_other_than_on(key_of(key_bytes[i]));
  forward = forward_frames{};
  if (waits && jumps) {
    keys = key_script{};
    forward.recording = true;
    if (view_once(kind, machine, false, path) == outcome::fail) fail("a forward run that failed", kind.file);
    forward.recording = false;
    forward.checking = true;
  }
  keys = key_script{};
  keys.from_pipe = from_pipe;
  for (int i = 0; i < key_count; ++i) {
    const int key = key_of(key_bytes[i]);
    if (key_bytes[i] & 0x80) {
      keys.waiting[keys.waiting_count++] = key;
    } else {
      keys.answers[keys.answer_count++] = key;
    }
  }
  const outcome how = view_once(kind, machine, waits, path);
  // The presenter here never fails and the saves go to memory: only the keys stop a run.
  if (how == outcome::fail) fail("a viewer run that failed", kind.file);
  if (how == outcome::stop && !may_stop(ctx.settings.wait_key)) fail("a run stopped without [ESC] or a wait", kind.file);
  forward.checking = false;
  check_nothing_else_written(kind.file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int i = 0; i < kind_count; ++i) {
    const archive_layout* layout = find_layout(names[i]);
    if (!layout) fuzz_run::fail("a name no layout reads", names[i]);
    kinds[i] = fuzz_run::kind_of(names[i], layout);
  }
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
  const bool from_pipe = (data[2] & 0x40) != 0;
  if (size < 3u + key_count) return 0;
  fuzz_view(kind, machine, waits, from_pipe, data + 3, key_count, data + 3 + key_count, size - 3 - key_count);
  return 0;
}
