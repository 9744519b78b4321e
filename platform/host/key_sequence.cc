#include "platform/host/key_sequence.h"

#include "platform/host/key_codes.h"

enum stage : uint8_t {
  after_escape,  // ESC: '[' or 'O' begin a sequence
  csi_start,     // ESC [: a second '[' is the Linux console's function keys
  csi_body,      // ESC [ parameters ... final
  console_fkey,  // ESC [ [: one letter follows
  ss3_body,      // ESC O (parameters) final
};

static bool is_final(int byte) { return byte >= 0x40 && byte <= 0x7E; }
static bool is_parameter(int byte) { return byte >= 0x30 && byte <= 0x3F; }
static bool is_intermediate(int byte) { return byte >= 0x20 && byte <= 0x2F; }

// The first number of the parameters ("1;5" gives 1); 1 when there is none,
// -1 where they are not plain numbers (a private sequence such as "<0;3;4").
static int first_number(const escape_decoder& d) {
  int value = 0;
  bool digits = false;
  for (int i = 0; i < d.count; ++i) {
    const char c = d.params[i];
    if (c == ';') break;
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    digits = true;
    if (value > 1000) return -1;
  }
  for (int i = 0; i < d.count; ++i) {
    if ((d.params[i] < '0' || d.params[i] > '9') && d.params[i] != ';') return -1;
  }
  return digits ? value : 1;
}

// A letter final: the arrows, Home and End (xterm), and rxvt's arrows with
// Shift or Ctrl, which end in the lower-case letter.
static int letter_key(int final) {
  switch (final) {
    case 'A': case 'a': return key_up;
    case 'B': case 'b': return key_down;
    case 'C': case 'c': return key_right;
    case 'D': case 'd': return key_left;
    case 'H': return key_home;
    case 'F': return key_end;
    default: return key_special;
  }
}

// A numbered key ("ESC [ 5 ~"): VT220 and the Linux console number Home 1 and
// End 4, rxvt 7 and 8; rxvt ends it in '$', '^' or '@' with Shift or Ctrl.
static int numbered_key(int number) {
  switch (number) {
    case 1: case 7: return key_home;
    case 4: case 8: return key_end;
    case 5: return key_page_up;
    case 6: return key_page_down;
    default: return key_special;
  }
}

static int csi_key(const escape_decoder& d, int final) {
  const int number = d.overlong ? -1 : first_number(d);
  if (number < 0) return key_special;
  if (final == '~' || final == '$' || final == '^' || final == '@') return numbered_key(number);
  return number == 1 ? letter_key(final) : key_special;
}

static int ss3_key(const escape_decoder& d, int final) {
  if (d.overlong || first_number(d) < 0) return key_special;
  return letter_key(final);
}

static void keep_parameter(escape_decoder* d, int byte) {
  if (d->count < sizeof d->params) {
    d->params[d->count++] = static_cast<char>(byte);
  } else {
    d->overlong = true;
  }
}

int escape_next(escape_decoder* d, int byte, bool* taken) {
  *taken = true;
  switch (d->stage) {
    case after_escape:
      if (byte == '[' || byte == 'O') {
        d->stage = byte == '[' ? csi_start : ss3_body;
        return escape_more;
      }
      *taken = false;
      return key_escape;
    case csi_start:
      if (byte == '[') {
        d->stage = console_fkey;
        return escape_more;
      }
      d->stage = csi_body;
      [[fallthrough]];
    case csi_body:
      if (is_parameter(byte)) {
        keep_parameter(d, byte);
        return escape_more;
      }
      if (byte == '$') return csi_key(*d, byte);  // rxvt's Shift, where a final would be
      if (is_intermediate(byte)) {
        d->overlong = true;  // no key of ours has one
        return escape_more;
      }
      if (is_final(byte)) return csi_key(*d, byte);
      break;
    case console_fkey:
      if (is_final(byte)) return key_special;
      break;
    case ss3_body:
      if (is_parameter(byte)) {
        keep_parameter(d, byte);
        return escape_more;
      }
      if (is_final(byte)) return ss3_key(*d, byte);
      break;
  }
  // A byte that cannot go on a sequence begun: the sequence ends before it.
  *taken = false;
  return key_special;
}

int escape_cut_short(const escape_decoder& d) { return d.stage == after_escape ? key_escape : key_special; }

int escape_read(int (*byte_within)(int timeout_ms, void* context), void* context, int* left_over) {
  escape_decoder d;
  *left_over = -1;
  for (;;) {
    const int byte = byte_within(escape_gap_ms, context);
    if (byte < 0) return escape_cut_short(d);
    bool taken;
    const int key = escape_next(&d, byte, &taken);
    if (key == escape_more) continue;
    if (!taken) *left_over = byte;
    return key;
  }
}
