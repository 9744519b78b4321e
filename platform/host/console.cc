#include "platform/host/console.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/host/ascii.h"

// Shift-JIS (code page 932) codes of the full-width characters that the
// program's texts use, by Unicode code point in ascending order. Half-width
// katakana (U+FF61..U+FF9F) follow a formula and are not listed.
struct sjis_pair {
  uint16_t code_point;
  uint16_t sjis;
};
static const sjis_pair sjis_table[] = {
    {0x203B, 0x81A6}, {0x2606, 0x8199}, {0x3044, 0x82A2}, {0x304B, 0x82A9}, {0x304C, 0x82AA},
    {0x304D, 0x82AB}, {0x304E, 0x82AC}, {0x3051, 0x82AF}, {0x3055, 0x82B3}, {0x3057, 0x82B5},
    {0x3059, 0x82B7}, {0x305B, 0x82B9}, {0x3061, 0x82BF}, {0x3064, 0x82C2}, {0x3066, 0x82C4},
    {0x3067, 0x82C5}, {0x3068, 0x82C6}, {0x306A, 0x82C8}, {0x306E, 0x82CC}, {0x306F, 0x82CD},
    {0x307E, 0x82DC}, {0x307F, 0x82DD}, {0x3089, 0x82E7}, {0x308A, 0x82E8}, {0x308C, 0x82EA},
    {0x3092, 0x82F0}, {0x3093, 0x82F1}, {0x30A1, 0x8340}, {0x30A3, 0x8342}, {0x30A4, 0x8343},
    {0x30A9, 0x8348}, {0x30AB, 0x834A}, {0x30AD, 0x834C}, {0x30AF, 0x834E}, {0x30B3, 0x8352},
    {0x30BF, 0x835E}, {0x30C3, 0x8362}, {0x30C7, 0x8366}, {0x30C8, 0x8367}, {0x30D0, 0x836F},
    {0x30D1, 0x8370}, {0x30D5, 0x8374}, {0x30DE, 0x837D}, {0x30E1, 0x8381}, {0x30E9, 0x8389},
    {0x30EA, 0x838A}, {0x30EB, 0x838B}, {0x30EC, 0x838C}, {0x30F3, 0x8393}, {0x30FC, 0x815B},
    {0x4E0D, 0x9573}, {0x4E2D, 0x9286}, {0x4E86, 0x97B9}, {0x4F5C, 0x8DEC}, {0x4F7F, 0x8E67},
    {0x4FDD, 0x95DB}, {0x50CF, 0x919C}, {0x5148, 0x90E6}, {0x5165, 0x93FC}, {0x51FA, 0x8F6F},
    {0x5236, 0x90A7}, {0x529B, 0x97CD}, {0x52D5, 0x93AE}, {0x53C2, 0x8E51}, {0x53EF, 0x89C2},
    {0x540D, 0x96BC}, {0x5B58, 0x91B6}, {0x5B9A, 0x92E8}, {0x5BFE, 0x91CE}, {0x5F37, 0x8BAD},
    {0x5F85, 0x91D2}, {0x5FDC, 0x899E}, {0x6307, 0x8E77}, {0x64CD, 0x9180}, {0x6570, 0x9094},
    {0x65AD, 0x9266}, {0x6642, 0x8E9E}, {0x66F8, 0x8F91}, {0x672A, 0x96A2}, {0x7167, 0x8FC6},
    {0x7528, 0x9770}, {0x753B, 0x89E6}, {0x7565, 0x97AA}, {0x7701, 0x8FC8}, {0x793A, 0x8EA6},
    {0x7D42, 0x8F49}, {0x8868, 0x955C}, {0x8907, 0x95A1}, {0x898B, 0x8CA9}, {0x9577, 0x92B7},
    {0x9CF4, 0x96C2},
};

static console_sink_fn console_sink = nullptr;
static bool encoding_chosen = false;
static console_encoding chosen_encoding = console_encoding::utf8;

static void emit(const char* data, size_t size) {
  if (size == 0) return;
  if (console_sink) {
    console_sink(data, size);
  } else {
    std::fwrite(data, 1, size, stdout);
  }
}

// --- choosing the encoding -------------------------------------------------

// Codeset names are compared without regard to case, "-" and "_".
static bool codeset_is_shift_jis(const char* codeset) {
  static const char* const names[] = {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI", "IBM943"};
  char folded[16];
  size_t length = 0;
  for (const char* p = codeset; *p && *p != '@'; ++p) {
    if (*p == '-' || *p == '_') continue;
    if (length + 1 >= sizeof folded) return false;  // longer than every name above
    folded[length++] = ascii_upper(*p);
  }
  folded[length] = 0;
  for (const char* name : names) {
    if (std::strcmp(folded, name) == 0) return true;
  }
  return false;
}

// The codeset part ("SJIS" of "ja_JP.SJIS@mod") of the first locale variable
// that is set, for a locale that the system has not generated.
static const char* codeset_from_environment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    const char* dot = std::strchr(value, '.');
    return dot ? dot + 1 : "";
  }
  return "";
}

static console_encoding encoding_from_environment() {
  // Keep the rest of the program in the locale it had (the C locale).
  char previous[256] = "C";
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) {
    std::snprintf(previous, sizeof previous, "%s", current);
  }
  bool shift_jis;
  if (std::setlocale(LC_CTYPE, "")) {
    shift_jis = codeset_is_shift_jis(nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, previous);
  } else {
    shift_jis = codeset_is_shift_jis(codeset_from_environment());
  }
  return shift_jis ? console_encoding::shift_jis : console_encoding::utf8;
}

console_encoding console_current_encoding() {
  if (!encoding_chosen) {
    chosen_encoding = encoding_from_environment();
    encoding_chosen = true;
  }
  return chosen_encoding;
}

// --- UTF-8 to Shift-JIS ----------------------------------------------------

constexpr uint32_t no_character = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at `p` (not at its end). Returns its length, and
// no_character for a malformed one (then of length 1).
static size_t decode_utf8(const unsigned char* p, uint32_t* code_point) {
  size_t length = p[0] < 0x80 ? 1 : p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
  if (length == 0 || p[0] > 0xF4) {
    *code_point = no_character;
    return 1;
  }
  uint32_t value = length == 1 ? p[0] : p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) {  // also stops at the terminating zero
      *code_point = no_character;
      return 1;
    }
    value = value << 6 | (p[i] & 0x3F);
  }
  *code_point = value;
  return length;
}

// Writes the Shift-JIS form of one character; its length (1 or 2), or 0 when
// it has none.
static size_t encode_sjis(uint32_t code_point, unsigned char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<unsigned char>(code_point);
    return 1;
  }
  if (code_point >= 0xFF61 && code_point <= 0xFF9F) {
    out[0] = static_cast<unsigned char>(0xA1 + (code_point - 0xFF61));
    return 1;
  }
  const sjis_pair* end = std::end(sjis_table);
  const sjis_pair* found = std::lower_bound(
      std::begin(sjis_table), end, code_point,
      [](const sjis_pair& pair, uint32_t wanted) { return pair.code_point < wanted; });
  if (found == end || found->code_point != code_point) return 0;
  out[0] = static_cast<unsigned char>(found->sjis >> 8);
  out[1] = static_cast<unsigned char>(found->sjis & 0xFF);
  return 2;
}

// Converts the character at `p`: the length of its Shift-JIS form in `out`
// (0 when it has none) and, in `consumed`, the length of its UTF-8 form.
static size_t convert_one(const unsigned char* p, size_t* consumed, unsigned char* out) {
  uint32_t code_point;
  *consumed = decode_utf8(p, &code_point);
  return code_point == no_character ? 0 : encode_sjis(code_point, out);
}

// Converts character by character through a small buffer, so texts of any
// length pass; a character without a Shift-JIS form goes out as its UTF-8
// bytes rather than being lost.
static void write_shift_jis(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  char buffer[256];
  size_t used = 0;
  while (*p) {
    if (used + 4 > sizeof buffer) {
      emit(buffer, used);
      used = 0;
    }
    size_t consumed;
    unsigned char bytes[2];
    size_t length = convert_one(p, &consumed, bytes);
    if (length == 0) {
      std::memcpy(buffer + used, p, consumed);
      used += consumed;
    } else {
      std::memcpy(buffer + used, bytes, length);
      used += length;
    }
    p += consumed;
  }
  emit(buffer, used);
}

// --- names as they are shown ----------------------------------------------

static bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }
static bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 character at `s` (`left` bytes there): its length
// when whole and well-formed, 0 when cut short by the end, -1 when no
// character begins there.
static int utf8_character(const unsigned char* s, size_t left) {
  if (s[0] < 0x80) return 1;
  const size_t length = s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : 2;
  if (s[0] < 0xC2 || s[0] > 0xF4) return -1;
  for (size_t i = 1; i < length; ++i) {
    if (i == left) return 0;
    if (!is_continuation(s[i])) return -1;
  }
  // No overlong form, no surrogate, nothing past U+10FFFF.
  if ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] > 0x9F) || (s[0] == 0xF0 && s[1] < 0x90) ||
      (s[0] == 0xF4 && s[1] > 0x8F))
    return -1;
  return static_cast<int>(length);
}

// The same for Shift-JIS: a lead byte and its trail byte, or one byte.
static int sjis_character(const unsigned char* s, size_t left) {
  const bool lead = (s[0] >= 0x81 && s[0] <= 0x9F) || (s[0] >= 0xE0 && s[0] <= 0xFC);
  if (!lead) return 1;
  if (left == 1) return 0;
  const bool trail = s[1] >= 0x40 && s[1] <= 0xFC && s[1] != 0x7F;
  return trail ? 2 : -1;
}

void name_as_shown_in(console_encoding encoding, const char* name, char* out, size_t cap) {
  if (cap == 0) return;
  const bool sjis = encoding == console_encoding::shift_jis;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
  size_t left = std::strlen(name);
  size_t used = 0;
  while (left > 0) {
    int length = sjis ? sjis_character(s, left) : utf8_character(s, left);
    if (length == 0) break;  // the cut's remains
    const bool c1 = !sjis && length == 2 && s[0] == 0xC2 && s[1] < 0xA0;
    const bool shown_as_mark = length < 0 || c1 || (length == 1 && is_control(s[0]));
    const size_t taken = length < 0 ? 1 : static_cast<size_t>(length);
    const size_t written = shown_as_mark ? 1 : taken;
    if (used + written + 1 > cap) break;
    if (shown_as_mark) {
      out[used] = '?';
    } else {
      std::memmove(out + used, s, taken);
    }
    used += written;
    s += taken;
    left -= taken;
  }
  out[used] = 0;
}

void name_as_shown(const char* name, char* out, size_t cap) {
  name_as_shown_in(console_current_encoding(), name, out, cap);
}

// --- output ----------------------------------------------------------------

void console_write(const char* text) {
  if (console_current_encoding() == console_encoding::shift_jis) {
    write_shift_jis(text);
  } else {
    emit(text, std::strlen(text));
  }
}

void console_write_raw(const char* bytes) { emit(bytes, std::strlen(bytes)); }

void console_write_name(const char* name) {
  char shown[512];  // a directory entry's name is at most 255 bytes
  name_as_shown(name, shown, sizeof shown);
  emit(shown, std::strlen(shown));
}
// A text of any length as it is shown; null where no room can be had.
static char* shown_copy(const char* text) {
  const size_t room = std::strlen(text) + 1;
  char* shown = static_cast<char*>(std::malloc(room));
  if (shown) name_as_shown(text, shown, room);
  return shown;
}

void console_error_line(const char* what, const char* why) {
  char* shown_what = shown_copy(what);
  char* shown_why = shown_copy(why);
  std::fprintf(stderr, "datvista: %s: %s\n", shown_what ? shown_what : what, shown_why ? shown_why : why);
  std::free(shown_what);
  std::free(shown_why);
}

void console_flush() { std::fflush(stdout); }
void console_set_sink(console_sink_fn sink) { console_sink = sink; }

void console_set_encoding(console_encoding encoding) {
  chosen_encoding = encoding;
  encoding_chosen = true;
}

void console_reset() {
  console_sink = nullptr;
  encoding_chosen = false;
  chosen_encoding = console_encoding::utf8;
}
