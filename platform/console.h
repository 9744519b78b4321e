#pragma once
#include <cstddef>

// Console output. The program's own texts are written in the source as UTF-8;
// they reach the console in the locale's encoding: Shift-JIS (code page 932)
// where the codeset of LC_CTYPE is Shift-JIS / CP932, UTF-8 otherwise.

enum class console_encoding { utf8, shift_jis };

// Writes one of the program's texts, converted to the console encoding.
void console_write(const char* text);

// Writes bytes as they are (names that the file system spelled).
void console_write_raw(const char* bytes);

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
