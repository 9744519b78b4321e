#include "platform/host/host_win32.h"

// windows.h before the headers that stand on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/host/dos_path.h"
#include "platform/host/ending_win32.h"
#include "platform/host/text_win32.h"

// A process without its standard handles cannot run safely: a run ended by
// an error.
constexpr UINT exit_no_standard_streams = 1;
// Standard output's bytes wait until this many are there (or a flush).
constexpr size_t pending_out_max = 4096;
// Seconds between 1601 and 1970, in the 100 ns units of a FILETIME.
constexpr int64_t filetime_unix_epoch = 116444736000000000LL;
// The file that holds a folder for one run; it goes when its handle closes.
constexpr wchar_t folder_lock_name[] = L".datvista.lock";

static bool is_open(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The standard handles and C's descriptors 0, 1 and 2 there (on the null
// device where they were missing), so that no archive or picture takes the
// place of one; every stream binary; no dialog for a drive without a disk.
static void guard_process() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (is_open(GetStdHandle(which))) continue;
    HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    if (!is_open(null_device)) ExitProcess(exit_no_standard_streams);
    SetStdHandle(which, null_device);
  }
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) == -1) {
      const int opened = _open("NUL", _O_RDWR | _O_BINARY);
      if (opened >= 0 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
      }
    }
    _setmode(fd, _O_BINARY);
  }
  _fmode = _O_BINARY;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::unique_ptr<host> make_system_host() {
  guard_process();
  auto made = std::make_unique<win32_host>();
  made->keys_source();
  return made;
}

std::vector<std::string> host_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string word;
    // A lone surrogate has no UTF-8: the word as the C library gave it.
    if (!utf8_of(words[i], std::wcslen(words[i]), &word) && i < argc) word = argv[i];
    out.push_back(std::move(word));
  }
  LocalFree(words);
  return out;
}

win32_host::win32_host() = default;

win32_host::~win32_host() {
  flush_console();
  for (void* log : logs_)
    if (log) CloseHandle(log);
  for (void* lock : held_folders_)
    if (lock) CloseHandle(lock);
}

// --- reading ---------------------------------------------------------------

FILE* win32_host::open_read(const char* path, int* error) {
  std::wstring wide;
  if (!win32_path(path, &wide, error)) return nullptr;
  // A folder opens too (and is then told as one by facts_of), as on POSIX.
  HANDLE handle = CreateFileW(long_form(wide).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!is_open(handle)) {
    *error = errno_of_win32(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    *error = EMFILE;
    CloseHandle(handle);
    return nullptr;
  }
  FILE* file = _fdopen(fd, "rb");
  if (!file) {
    *error = errno ? errno : ENOMEM;
    _close(fd);
  }
  return file;
}

static int64_t ns_of(const FILETIME& time) {
  const int64_t units = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (units - filetime_unix_epoch) * 100;
}

// A link as Windows makes them: a symbolic link or a junction (a reparse
// point that names another file), not any other reparse point.
static bool is_link(HANDLE handle, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return IsReparseTagNameSurrogate(tag.ReparseTag);
}

bool facts_of_handle(void* handle, bool link_as_itself, entry_facts* out) {
  *out = entry_facts{};
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      out->kind = entry_kind::char_device;
      return true;
    case FILE_TYPE_PIPE:
      out->kind = entry_kind::fifo;
      return true;
    default:
      if (GetLastError() != NO_ERROR) return false;
      out->kind = entry_kind::other;
      return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if (link_as_itself && is_link(handle, info.dwFileAttributes)) {
    out->kind = entry_kind::other;
  } else {
    out->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? entry_kind::folder : entry_kind::regular;
  }
  out->size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  out->id = file_id{info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  out->modified_ns = ns_of(info.ftLastWriteTime);
  return true;
}

bool facts_at(const std::wstring& path, bool follow, entry_facts* out, int* error) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = CreateFileW(long_form(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags, nullptr);
  if (!is_open(handle)) {
    *error = errno_of_win32(GetLastError());
    return false;
  }
  const bool known = facts_of_handle(handle, !follow, out);
  if (!known) *error = errno_of_win32(GetLastError());
  CloseHandle(handle);
  return known;
}

bool win32_host::facts(const char* path, bool follow, entry_facts* out, int* error) {
  std::wstring wide;
  if (!win32_path(path, &wide, error)) return false;
  return facts_at(wide, follow, out, error);
}

bool win32_host::facts_of(FILE* file, entry_facts* out) {
  if (!file) return false;
  const intptr_t handle = _get_osfhandle(_fileno(file));
  return handle != -1 && facts_of_handle(reinterpret_cast<HANDLE>(handle), false, out);
}

int win32_host::seek_file(FILE* file, int64_t offset, int origin) {
  // The C library's failed seek moves the stream all the same: a place
  // before the start is refused here, the stream left where it was.
  int64_t base = 0;
  if (origin == SEEK_CUR) {
    base = _ftelli64(file);
  } else if (origin == SEEK_END) {
    LARGE_INTEGER size;
    const intptr_t handle = _get_osfhandle(_fileno(file));
    if (handle == -1 || !GetFileSizeEx(reinterpret_cast<HANDLE>(handle), &size)) return -1;
    base = size.QuadPart;
  } else if (origin != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  int64_t target = 0;
  if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0) {
    errno = EINVAL;
    return -1;
  }
  return _fseeki64(file, target, SEEK_SET);
}

int64_t win32_host::tell_file(FILE* file) { return _ftelli64(file); }

// What a link found in a folder leads to: what is there, or what stops it.
static entry_kind followed_kind(const std::wstring& path) {
  entry_facts followed;
  int error = 0;
  if (facts_at(path, true, &followed, &error)) return followed.kind;
  return error == ELOOP ? entry_kind::link_loop : entry_kind::dangling_link;
}

bool win32_host::list_folder(const char* path, std::vector<folder_entry>* out, int* error) {
  std::wstring folder;
  if (!win32_path(path, &folder, error)) return false;
  if (folder.empty()) folder = L".";
  out->clear();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(long_form(join_win32_path(folder, L"*")).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (!is_open(search)) {
    const DWORD code = GetLastError();
    // A drive's root holds no "." or "..": an empty one has nothing at all.
    if (code == ERROR_FILE_NOT_FOUND) return true;
    entry_facts facts;
    int ignored = 0;
    const bool a_file = facts_at(folder, true, &facts, &ignored) && facts.kind != entry_kind::folder;
    *error = a_file ? ENOTDIR : errno_of_win32(code);
    return false;
  }
  do {
    const wchar_t* name = found.cFileName;
    if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
    folder_entry entry;
    // A name that is no UTF-16 text cannot be written in the program's paths.
    if (!utf8_of(name, std::wcslen(name), &entry.name)) continue;
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(found.dwReserved0)) {
      entry.kind = followed_kind(join_win32_path(folder, name));
    } else {
      entry.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? entry_kind::folder : entry_kind::regular;
    }
    out->push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    *error = errno_of_win32(code);
    return false;
  }
  return true;
}

// --- files written as they go -----------------------------------------------

int win32_host::open_log(const char* path, bool fresh, log_file* out) {
  std::wstring wide;
  int error = 0;
  if (!win32_path(path, &wide, &error)) return error;
  HANDLE handle = nullptr;
  if (fresh) {
    whole_file made;
    if (int e = create_whole(path, create_rules{}, &made)) return e;
    if (!DuplicateHandle(GetCurrentProcess(), made.state->handle, GetCurrentProcess(), &handle, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      error = errno_of_win32(GetLastError());
      discard(made);
      return error;
    }
    int placing_error = 0;
    if (commit(made, &placing_error) != commit_end::placed) {
      CloseHandle(handle);
      return placing_error ? placing_error : EIO;
    }
  } else {
    // A pipe or device that is there (a named pipe, NUL, CON).
    handle = CreateFileW(long_form(wide).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (!is_open(handle)) return errno_of_win32(GetLastError());
  }
  out->handle = static_cast<int>(logs_.size());
  logs_.push_back(handle);
  return 0;
}

int write_handle(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    const DWORD part = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, part, &written, nullptr)) return errno_of_win32(GetLastError());
    if (written == 0) return EIO;
    data += written;
    size -= written;
  }
  return 0;
}

int win32_host::write_log(log_file& file, const void* data, size_t size, bool at_once) {
  if (file.handle < 0 || static_cast<size_t>(file.handle) >= logs_.size()) return EBADF;
  HANDLE handle = logs_[static_cast<size_t>(file.handle)];
  if (!handle) return EBADF;
  if (at_once) {
    // From an ending hook: what a pipe's reader takes now, and nothing blocks.
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
      DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
      SetNamedPipeHandleState(handle, &mode, nullptr, nullptr);
    }
    DWORD written = 0;
    if (size > MAXDWORD || !WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr))
      return errno_of_win32(GetLastError());
    return written == size ? 0 : EAGAIN;
  }
  return write_handle(handle, static_cast<const char*>(data), size);
}

int cut_handle(HANDLE handle, int64_t length) {
  LARGE_INTEGER zero = {}, at = {}, to = {};
  to.QuadPart = length;
  if (!SetFilePointerEx(handle, zero, &at, FILE_CURRENT) || !SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(handle))
    return errno_of_win32(GetLastError());
  SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
  return 0;
}

int win32_host::cut_log(log_file& file, int64_t length) {
  if (file.handle < 0 || static_cast<size_t>(file.handle) >= logs_.size()) return EBADF;
  HANDLE handle = logs_[static_cast<size_t>(file.handle)];
  return handle ? cut_handle(handle, length) : EBADF;
}

int win32_host::close_log(log_file& file) {
  if (file.handle < 0 || static_cast<size_t>(file.handle) >= logs_.size()) return EBADF;
  void*& handle = logs_[static_cast<size_t>(file.handle)];
  const int result = handle && CloseHandle(handle) ? 0 : EBADF;
  handle = nullptr;
  file.handle = -1;
  return result;
}

// --- folders held, the end from outside --------------------------------------

int win32_host::hold_folder(const char* path, folder_lock* out) {
  std::wstring folder;
  int error = 0;
  if (!win32_path(path, &folder, &error)) return error;
  if (folder.empty()) folder = L".";
  const std::wstring lock_path = long_form(join_win32_path(folder, folder_lock_name));
  // Shared with nobody while this run holds it, and gone once its handle
  // closes, also when the process is killed.
  HANDLE lock = CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (!is_open(lock)) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return EWOULDBLOCK;
    // A lock file whose removal is pending: another run is letting go of it.
    if (code == ERROR_ACCESS_DENIED && GetFileAttributesW(lock_path.c_str()) != INVALID_FILE_ATTRIBUTES)
      return EWOULDBLOCK;
    return errno_of_win32(code);
  }
  out->handle = static_cast<int>(held_folders_.size());
  held_folders_.push_back(lock);
  return 0;
}

void win32_host::release_folder(folder_lock& lock) {
  if (lock.handle < 0 || static_cast<size_t>(lock.handle) >= held_folders_.size()) return;
  void*& handle = held_folders_[static_cast<size_t>(lock.handle)];
  if (handle) CloseHandle(handle);
  handle = nullptr;
  lock.handle = -1;
}

void win32_host::on_ending(ending_hook hook, void* context) {
  ending_install();
  ending_add_hook(hook, context);
}

void win32_host::forget_ending(ending_hook hook, void* context) { ending_remove_hook(hook, context); }

bool win32_host::step_begin() { return ending_step_begin(); }
void win32_host::step_end() { ending_step_end(); }

// --- the console -------------------------------------------------------------

static HANDLE stream_handle(int stream) { return GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

static bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return is_open(handle) && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

console_kind win32_host::console_of(int stream) {
  return is_console(stream_handle(stream)) ? console_kind::console : console_kind::redirected;
}

constexpr UINT japanese_code_page = 932;

std::string win32_host::locale_codeset() {
  // A console shows text in its own code page: Shift-JIS bytes where that is
  // 932, else the program's UTF-8 through the wide calls.
  if (console_of(1) == console_kind::console) return GetConsoleOutputCP() == japanese_code_page ? "CP932" : "UTF-8";
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = environment(variable);
    if (value && *value) return codeset_of_locale(value);
  }
  return "";
}

// Text for the console's wide call: from UTF-8, or from code page 932.
static std::wstring console_text(const char* bytes, size_t size, bool utf8) {
  const UINT code_page = utf8 ? CP_UTF8 : japanese_code_page;
  const int length = size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
  const int needed = MultiByteToWideChar(code_page, 0, bytes, length, nullptr, 0);
  std::wstring wide(needed > 0 ? static_cast<size_t>(needed) : 0, L'\0');
  if (needed > 0) MultiByteToWideChar(code_page, 0, bytes, length, wide.data(), needed);
  return wide;
}

void win32_host::write_out(int stream, const char* bytes, size_t size, bool utf8) {
  if (size == 0) return;
  HANDLE handle = stream_handle(stream);
  if (!is_open(handle)) return;
  // A reader that went away loses the rest: nothing to tell it.
  if (!is_console(handle) || (!utf8 && GetConsoleOutputCP() == japanese_code_page)) {
    write_handle(handle, bytes, size);
    return;
  }
  const std::wstring wide = console_text(bytes, size, utf8);
  const wchar_t* at = wide.data();
  size_t left = wide.size();
  while (left > 0) {
    DWORD written = 0;
    const DWORD part = left > 8192 ? 8192 : static_cast<DWORD>(left);
    if (!WriteConsoleW(handle, at, part, &written, nullptr) || written == 0) return;
    at += written;
    left -= written;
  }
}

void win32_host::write_console(int stream, const char* bytes, size_t size, bool utf8) {
  if (stream != 2 && (pending_out_.empty() || pending_utf8_ == utf8)) {
    pending_utf8_ = utf8;
    pending_out_.append(bytes, size);
    // A console shows each line as it is done, as a terminal's line buffer does.
    const bool line_done = std::memchr(bytes, '\n', size) != nullptr && console_of(1) == console_kind::console;
    if (pending_out_.size() >= pending_out_max || line_done) flush_console();
    return;
  }
  flush_console();
  if (stream == 2) {
    write_out(2, bytes, size, utf8);
  } else {
    pending_utf8_ = utf8;
    pending_out_.assign(bytes, size);
  }
}

void win32_host::flush_console() {
  if (pending_out_.empty()) return;
  write_out(1, pending_out_.data(), pending_out_.size(), pending_utf8_);
  pending_out_.clear();
}

// --- the rest ----------------------------------------------------------------

int64_t win32_host::clock_ms() { return static_cast<int64_t>(GetTickCount64()); }

const char* win32_host::environment(const char* name) {
  std::wstring wide_name;
  if (!wide_of(name, std::strlen(name), &wide_name)) return nullptr;
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (!value) return nullptr;
  std::string text;
  if (!utf8_of(value, std::wcslen(value), &text)) return nullptr;
  std::lock_guard<std::mutex> lock(environment_lock_);
  for (const std::string& kept : environment_)
    if (kept == text) return kept.c_str();
  environment_.push_back(std::move(text));
  return environment_.back().c_str();
}

memory_block win32_host::reserve_memory(size_t size) {
  void* memory = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!memory) return {};
  return memory_block{static_cast<uint8_t*>(memory), size};
}

void win32_host::release_memory(memory_block block) {
  if (block.bytes) VirtualFree(block.bytes, 0, MEM_RELEASE);
}

int win32_host::processors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return __builtin_popcountll(static_cast<unsigned long long>(process));
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

const char* win32_host::error_text(int error) {
  if (error == EEXIST) return "is the archive being read";
  if (error == host_error_reserved) return reserved_why_.c_str();
  if (error == 0) error = EIO;
  const char* words = errno_words(error);
  return words ? words : std::strerror(error);
}
