#pragma once
#include <cstdint>

// The escape sequences that terminals send for special keys, read one byte at
// a time after their ESC: CSI (ESC [ parameters final) and SS3 (ESC O final)
// as xterm, VT220, rxvt and the Linux console send them. Arrows, Home, End
// and the page keys give their own codes (key_codes.h), also with modifiers
// (ESC [ 1 ; 5 C); every other sequence gives key_special. An ESC that no
// sequence follows is [ESC] itself.

// How long the next byte of a sequence may take to come (a slow link splits
// a sequence across reads).
constexpr int escape_gap_ms = 100;

// What escape_next makes of a byte: the sequence goes on, or it is over.
constexpr int escape_more = -1;

// The bytes taken so far after an ESC.
struct escape_decoder {
  uint8_t stage = 0;     // what the next byte may be
  uint8_t count = 0;     // parameter bytes kept
  char params[14] = {};  // the CSI's parameter bytes, as far as they are kept
  bool overlong = false; // more parameter bytes than kept: not a key we know
};

// The next byte after the ESC: escape_more while the sequence goes on, else
// the key. `*taken` is false when `byte` is no part of it: it is the next
// key's byte (the ESC then stood alone).
int escape_next(escape_decoder* d, int byte, bool* taken);

// No byte came within escape_gap_ms (or input ended): the key that the ESC
// and the bytes after it make.
int escape_cut_short(const escape_decoder& d);

// Reads the rest of a sequence after its ESC, each byte from `byte_within`
// (a byte that arrives within the gap, or -1), and gives its key. A byte read
// that is no part of it is left in `*left_over` (else -1).
int escape_read(int (*byte_within)(int timeout_ms, void* context), void* context, int* left_over);
