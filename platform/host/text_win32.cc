#include "platform/host/text_win32.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/host/dos_path.h"
#include "platform/host/key_codes.h"

bool wide_of(const char* utf8, size_t size, std::wstring* out) {
  out->clear();
  if (size == 0) return true;
  if (size > INT32_MAX) return false;
  const int length = static_cast<int>(size);
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, nullptr, 0);
  if (needed <= 0) return false;
  out->resize(static_cast<size_t>(needed));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, out->data(), needed) == needed;
}

bool utf8_of(const wchar_t* wide, size_t size, std::string* out) {
  out->clear();
  if (size == 0) return true;
  if (size > INT32_MAX) return false;
  const int length = static_cast<int>(size);
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  out->resize(static_cast<size_t>(needed));
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, out->data(), needed, nullptr, nullptr) ==
         needed;
}

static bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool win32_path(const char* dos_path, std::wstring* out, int* error) {
  // "1:" and "/:" are drive words that name no drive.
  if (names_drive(dos_path) && !is_ascii_letter(dos_path[0])) {
    *error = ENOENT;
    return false;
  }
  const size_t length = std::strlen(dos_path);
  if (length + 1 > host_path_max) {
    *error = ENAMETOOLONG;
    return false;
  }
  // No file has a name that is not text.
  if (!wide_of(dos_path, length, out)) {
    *error = ENOENT;
    return false;
  }
  for (wchar_t& c : *out)
    if (c == L'/') c = L'\\';
  return true;
}

// Paths past this many characters take the long form: MAX_PATH less the
// room a folder's name needs for its own files (what CreateDirectoryW allows).
constexpr size_t short_path_max = MAX_PATH - 12;

std::wstring long_form(const std::wstring& path) {
  if (path.size() < short_path_max || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  // The long form takes no "." or ".." and no relative part.
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return path;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return path;
}

void split_win32_path(const std::wstring& path, std::wstring* folder, std::wstring* name) {
  const size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) {
    const bool drive = path.size() >= 2 && path[1] == L':';
    *folder = drive ? path.substr(0, 2) : std::wstring(L".");
    *name = drive ? path.substr(2) : path;
    return;
  }
  // A root keeps its separator: "\", "C:\".
  const bool root = slash == 0 || (slash == 2 && path[1] == L':');
  *folder = path.substr(0, root ? slash + 1 : slash);
  *name = path.substr(slash + 1);
}

std::wstring join_win32_path(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  const bool bare_drive = folder.size() == 2 && folder[1] == L':';
  if (folder.back() == L'\\' || bare_drive) return folder + name;
  return folder + L'\\' + name;
}

int errno_of_win32(uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_INVALID_ACCESS:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    case ERROR_OPERATION_ABORTED:
      return EINTR;
    case ERROR_NO_MORE_FILES:
      return 0;
    default:
      return EIO;
  }
}

const char* errno_words(int error) {
  switch (error) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EEXIST: return "File exists";
    case ENOSPC: return "No space left on device";
    case EISDIR: return "Is a directory";
    case ENOTDIR: return "Not a directory";
    case ENAMETOOLONG: return "File name too long";
    case EBUSY: return "Device or resource busy";
    case EIO: return "Input/output error";
    case EINVAL: return "Invalid argument";
    case EPIPE: return "Broken pipe";
    case ENOMEM: return "Cannot allocate memory";
    case EROFS: return "Read-only file system";
    case EXDEV: return "Invalid cross-device link";
    case EMFILE: return "Too many open files";
    case ENOTEMPTY: return "Directory not empty";
    case ELOOP: return "Too many levels of symbolic links";
    case EFBIG: return "File too large";
    case EBADF: return "Bad file descriptor";
    case EINTR: return "Interrupted system call";
    case EAGAIN:
    case EWOULDBLOCK: return "Resource temporarily unavailable";
    default: return nullptr;
  }
}

// Keys that type nothing and mean nothing alone: a terminal sends no byte.
static bool is_modifier(uint16_t key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN:
      return true;
    default:
      return false;
  }
}

static int special_key(uint16_t key) {
  switch (key) {
    case VK_UP: return key_up;
    case VK_DOWN: return key_down;
    case VK_RIGHT: return key_right;
    case VK_LEFT: return key_left;
    case VK_HOME: return key_home;
    case VK_END: return key_end;
    case VK_PRIOR: return key_page_up;
    case VK_NEXT: return key_page_down;
    default: return -1;
  }
}

int console_keys(uint16_t virtual_key, uint32_t character, int keys[4]) {
  const int special = special_key(virtual_key);
  if (special >= 0) {
    keys[0] = special;
    return 1;
  }
  if (character == 0) {
    if (is_modifier(virtual_key)) return 0;
    keys[0] = key_special;  // a function key, Insert, Delete, ...
    return 1;
  }
  if (character < 0x80) {
    keys[0] = static_cast<int>(character);
    return 1;
  }
  // As a UTF-8 terminal sends it, byte by byte.
  if (character < 0x800) {
    keys[0] = 0xC0 | static_cast<int>(character >> 6);
    keys[1] = 0x80 | static_cast<int>(character & 0x3F);
    return 2;
  }
  if (character < 0x10000) {
    keys[0] = 0xE0 | static_cast<int>(character >> 12);
    keys[1] = 0x80 | static_cast<int>((character >> 6) & 0x3F);
    keys[2] = 0x80 | static_cast<int>(character & 0x3F);
    return 3;
  }
  keys[0] = 0xF0 | static_cast<int>(character >> 18);
  keys[1] = 0x80 | static_cast<int>((character >> 12) & 0x3F);
  keys[2] = 0x80 | static_cast<int>((character >> 6) & 0x3F);
  keys[3] = 0x80 | static_cast<int>(character & 0x3F);
  return 4;
}

std::string codeset_of_locale(const char* value) {
  const char* dot = std::strchr(value, '.');
  if (!dot) return "";
  const char* at = std::strchr(dot + 1, '@');
  return at ? std::string(dot + 1, static_cast<size_t>(at - dot - 1)) : std::string(dot + 1);
}
