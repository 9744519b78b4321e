#pragma once
#include <cstddef>
#include <string>

#include "platform/host/host.h"

// Console output. The program's own texts are written in the source as UTF-8;
// they reach the console in the locale's encoding: Shift-JIS (code page 932)
// where the codeset of LC_CTYPE is Shift-JIS / CP932, UTF-8 otherwise (a
// Windows console shows them through its own code page).

enum class console_encoding { utf8, shift_jis };

// Where a test catches the console's bytes instead of standard output.
using console_sink_fn = void (*)(void* context, const char* data, size_t size);

// A name (or path) the file system spelled, as the user is shown it on the
// console, in the window's title, in frames.tsv and on standard error: a
// control character (C0, DEL, and C1 in UTF-8) as '?', a character that the
// 8.3 cut left incomplete at the end dropped whole, a byte that begins no
// character of `encoding` as '?'. Never longer than `name`; written into
// `out` (capacity `cap`; `name` itself will do), cut to fit at a
// character's boundary.
void name_as_shown(const char* name, char* out, size_t cap, console_encoding encoding);

// The same for a text of any length.
std::string as_shown(const std::string& text, console_encoding encoding);

// name_as_shown in `encoding`, whatever the console's: for text of a fixed
// encoding (JSON lines and the export's gallery are UTF-8).
inline void name_as_shown_in(console_encoding encoding, const char* name, char* out, size_t cap) {
  name_as_shown(name, out, cap, encoding);
}

// A DOS-form path as messages show it to the user: "\" written as "/", as
// the host writes paths, except in a drive path, which names no host file and
// is shown as it was given; its characters as name_as_shown shows
// them. Cut to fit `cap`.
void path_as_shown(const char* dos_path, char* out, size_t cap, console_encoding encoding);

// The codeset names that mean Shift-JIS ("SJIS", "CP932", ...), compared
// without regard to case, "-" and "_".
bool codeset_is_shift_jis(const char* codeset);

class console {
 public:
  // Writes through `system`, in the encoding its locale asks for.
  explicit console(host& system);

  // Writes one of the program's texts, converted to the console encoding.
  void write(const char* text);
  // Writes bytes as they are.
  void write_raw(const char* bytes);
  // Writes a name the file system spelled, as name_as_shown shows it.
  void write_name(const char* name);
  // One line on standard error, "datvista: WHAT: WHY", both shown as
  // name_as_shown shows names, whatever their length; standard output's
  // bytes go out first, also where both streams go to one file.
  void error_line(const char* what, const char* why);
  // "datvista: LINE" on standard error, shown so.
  void error_text(const char* line);
  // "datvista: PATH: WHY", the DOS-form path as messages show paths
  // (path_as_shown).
  void error_at(const char* dos_path, const char* why);
  // Sends what was written so far to the console (before a wait for a key).
  void flush();

  console_encoding encoding() const { return encoding_; }
  void show(const char* name, char* out, size_t cap) const { name_as_shown(name, out, cap, encoding_); }
  std::string shown(const std::string& text) const { return as_shown(text, encoding_); }
  // A DOS-form path as messages show it (path_as_shown).
  std::string shown_path(const char* dos_path) const;

  // Test seams: catch the console bytes instead of writing them to standard
  // output (null restores standard output), and force an encoding.
  void set_sink(console_sink_fn sink, void* context);
  void set_encoding(console_encoding encoding) { encoding_ = encoding; }

 private:
  void emit(const char* data, size_t size);
  void write_shift_jis(const char* text);

  host& system_;
  console_encoding encoding_;
  console_sink_fn sink_ = nullptr;
  void* sink_context_ = nullptr;
};
