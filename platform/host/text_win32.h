#pragma once
// Text and paths as the Win32 host hands them to the system: UTF-8 to UTF-16
// and back, DOS-form paths as Windows paths, the system's error codes as
// errno values. Only the host's own files include this.

#include <cstdint>
#include <string>

// UTF-8 as UTF-16; false for bytes that are no UTF-8.
bool wide_of(const char* utf8, size_t size, std::wstring* out);
inline bool wide_of(const std::string& utf8, std::wstring* out) { return wide_of(utf8.data(), utf8.size(), out); }
// UTF-16 as UTF-8; false for a lone surrogate, which no UTF-8 spells.
bool utf8_of(const wchar_t* wide, size_t size, std::string* out);
inline bool utf8_of(const std::wstring& wide, std::string* out) { return utf8_of(wide.data(), wide.size(), out); }

// What a DOS-form path names on Windows: "/" is "\"; a drive letter and a
// UNC path name real files, any other drive word ("1:", "/:") none
// (ENOENT); a path longer than the host takes is ENAMETOOLONG.
bool win32_path(const char* dos_path, std::wstring* out, int* error);

// The form the file calls take: a path past MAX_PATH as the long form
// ("\\?\C:\...", "\\?\UNC\server\share\..."), made absolute first; others as
// they are.
std::wstring long_form(const std::wstring& path);

// The folder part and the name part of a Windows path: "." for a bare name,
// the drive ("C:") for "C:NAME", with its separator at a root ("C:\", "\").
void split_win32_path(const std::wstring& path, std::wstring* folder, std::wstring* name);
// FOLDER\NAME, without a second separator where the folder ends in one or
// is a bare drive.
std::wstring join_win32_path(const std::wstring& folder, const std::wstring& name);

// The errno value that stands for a system error code (GetLastError).
int errno_of_win32(uint32_t code);

// The words for an errno value, as the POSIX host's C library gives them
// (the same message on both hosts); null for one this table does not know.
const char* errno_words(int error);

// The keys (key_codes.h) that a key pressed on the console gives, from its
// virtual key and the character it types (0 for none, a code point past the
// BMP whole): a special key's code, an ASCII character's code, the UTF-8
// bytes of any other character one by one, none for a modifier alone. Their
// count (at most 4), written to `keys`.
int console_keys(uint16_t virtual_key, uint32_t character, int keys[4]);

// The codeset the environment's locale variables name (LC_ALL, LC_CTYPE,
// LANG: the first set), as `value` of that variable gives it: "SJIS" of
// "ja_JP.SJIS@mod", empty without a dot.
std::string codeset_of_locale(const char* value);
