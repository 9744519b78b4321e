#pragma once
#include <cstddef>

// Console output. The program's own texts are written in the source as UTF-8;
// they reach the console in the locale's encoding: Shift-JIS (code page 932)
// where the codeset of LC_CTYPE is Shift-JIS / CP932, UTF-8 otherwise.

enum class console_encoding { utf8, shift_jis };

// Writes one of the program's texts, converted to the console encoding.
void console_write(const char* text);

// Writes bytes as they are.
void console_write_raw(const char* bytes);

// A name (or path) the file system spelled, as the user is shown it on the
// console, in the window's title, in frames.tsv and on standard error: a
// control character (C0, DEL, and C1 in UTF-8) as '?', a character that the
// 8.3 cut left incomplete at the end dropped whole, a byte that begins no
// character of the console's encoding as '?'. Never longer than `name`;
// written into `out` (capacity `cap`; `name` itself will do), cut to fit at a
// character's boundary.
void name_as_shown(const char* name, char* out, size_t cap);

// The same in `encoding`, whatever the console's: for text of a fixed
// encoding (JSON lines and the export's gallery are UTF-8).
void name_as_shown_in(console_encoding encoding, const char* name, char* out, size_t cap);

// Writes a name the file system spelled, as name_as_shown shows it.
void console_write_name(const char* name);

// One line on standard error, "datvista: WHAT: WHY", both shown as
// name_as_shown shows names, whatever their length.
void console_error_line(const char* what, const char* why);

// Sends what was written so far to the console (before a wait for a key).
void console_flush();

// The encoding in use; chosen from the environment on first use.
console_encoding console_current_encoding();

// Test seams: catch the console bytes instead of writing them to standard
// output (null restores standard output), and force an encoding.
using console_sink_fn = void (*)(const char* data, size_t size);
void console_set_sink(console_sink_fn sink);
void console_set_encoding(console_encoding encoding);
void console_reset();
