// Files made whole or not at all, on Windows: each written under a fresh
// hidden name in its folder (DIR\.NAME.TAG.part, TAG random, made with
// CREATE_NEW, so never through a link or over a file planted there), then
// moved over its own name, which replaces a link there rather than following
// it. The file is shared for deletion, so that the end from outside can
// remove it while it is open.
// rand_s, the system's random numbers, is declared only when asked for,
// before the C library's first header.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/host/ending_win32.h"
#include "platform/host/host_win32.h"
#include "platform/host/name_tag.h"
#include "platform/host/text_win32.h"

namespace {

constexpr int name_attempts = 16;
constexpr size_t name_max = 255;  // UTF-16 units of one name
// ".", ".", 16 hexadecimal digits, ".part" around the name.
constexpr size_t temp_name_extra = 1 + 1 + 16 + 5;
constexpr DWORD move_flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// How much of `name` a temporary name keeps: all of it where it fits the
// name limit, else its start, never half a surrogate pair.
size_t kept_length(const std::wstring& name, size_t extra) {
  if (name.size() + extra <= name_max) return name.size();
  size_t length = name_max - extra;
  if (length > 0 && name[length - 1] >= 0xD800 && name[length - 1] < 0xDC00) --length;
  return length;
}

// ".NAME.TAG.SUFFIX" in `folder`, in the form the calls take.
std::wstring hidden_path(const std::wstring& folder, const std::wstring& name, uint64_t tag, const wchar_t* suffix) {
  wchar_t tail[32];
  std::swprintf(tail, 32, L".%016llx.%ls", static_cast<unsigned long long>(tag), suffix);
  const size_t kept = kept_length(name, temp_name_extra);
  return long_form(join_win32_path(folder, L"." + name.substr(0, kept) + tail));
}

// Writes are done: the file is no longer hidden, so that it is not once in
// place (a rename keeps a file's attributes).
void unhide(HANDLE handle) {
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

// Why a move onto `final_path` failed: a folder there is EISDIR, as the
// POSIX rename says.
int move_error(const std::wstring& final_path) {
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(final_path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return EISDIR;
  return errno_of_win32(code);
}

// Ends a whole file's life: closed (where still open), let go, forgotten.
void forget(whole_file& file, bool remove) {
  whole_file_state* s = file.state;
  if (!s) return;
  if (s->handle) CloseHandle(s->handle);
  if (remove) DeleteFileW(s->temp_path.c_str());
  ending_let_go(&s->temp_path);
  delete s;
  file.state = nullptr;
}

// Closes a written file, unhidden; 0 or the error.
int close_written(whole_file_state* s, bool to_disk) {
  if (s->error != 0) return s->error;
  unhide(s->handle);
  int error = 0;
  if (to_disk && !FlushFileBuffers(s->handle)) error = errno_of_win32(GetLastError());
  if (!CloseHandle(s->handle) && error == 0) error = errno_of_win32(GetLastError());
  s->handle = nullptr;
  return error;
}

}  // namespace

// Names are random so that nobody can plant a file under one in advance
// (CREATE_NEW would make the create fail, a denial rather than a harm).
win32_name_tags::win32_name_tags() {
  unsigned int low = 0, high = 0;
  if (rand_s(&low) == 0 && rand_s(&high) == 0) {
    key_ = static_cast<uint64_t>(high) << 32 | low;
    return;
  }
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  key_ = name_tag_mix(static_cast<uint64_t>(now.QuadPart) ^ static_cast<uint64_t>(GetCurrentProcessId()) << 40);
}

uint64_t win32_name_tags::next() { return name_tag_mix(key_ ^ ++made_); }

bool win32_host::folder_id(const std::wstring& folder, file_id* out, int* error) {
  // Asked each time: a folder removed and made again is another folder.
  entry_facts facts;
  if (!facts_at(folder, true, &facts, error)) return false;
  *out = facts.id;
  return true;
}

int win32_host::create_whole(const char* path, const create_rules& rules, whole_file* out) {
  out->state = nullptr;
  std::wstring wide, folder, name;
  int error = 0;
  if (!win32_path(path, &wide, &error)) return error;
  split_win32_path(wide, &folder, &name);
  if (name.empty()) return EISDIR;
  if (name.size() > name_max) return ENAMETOOLONG;
  const std::wstring final_path = long_form(join_win32_path(folder, name));

  // What lies under the name refuses a new file there: a folder, the
  // archive read now (also behind a link from any folder), the reserved
  // file. One look at the name's attributes where nothing is there yet.
  file_id here;
  const bool reserved_folder = reserved_ && folder_id(folder, &here, &error) && here == reserved_folder_;
  // Windows names are one in any letter case.
  if (reserved_folder && CompareStringOrdinal(name.c_str(), -1, reserved_name_.c_str(), -1, TRUE) == CSTR_EQUAL)
    return host_error_reserved;
  const DWORD attributes = GetFileAttributesW(final_path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    entry_facts there;
    int ignored = 0;
    if ((rules.keep || (reserved_ && reserved_file_known_)) && facts_at(final_path, true, &there, &ignored)) {
      if (rules.keep && there.id == *rules.keep) return EEXIST;
      if (reserved_ && reserved_file_known_ && there.id == reserved_file_) return host_error_reserved;
    }
  }

  auto* state = new whole_file_state;
  state->final_path = final_path;
  {
    // No file is made once the end from outside has removed the held ones.
    ending_held_lock lock;
    if (ending_begun()) {
      delete state;
      return EINTR;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < name_attempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
      state->temp_path = hidden_path(folder, name, tags_.next(), L"part");
      handle = CreateFileW(state->temp_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
      if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
      error = errno_of_win32(GetLastError());
      delete state;
      return error;
    }
    state->handle = handle;
    ending_hold(&state->temp_path);
  }
  ending_install();
  out->state = state;
  return 0;
}

int win32_host::write(whole_file& file, const void* data, size_t size) {
  whole_file_state* s = file.state;
  if (!s || !s->handle) return EBADF;
  if (s->error != 0) return s->error;
  s->error = write_handle(s->handle, static_cast<const char*>(data), size);
  return s->error;
}

commit_end win32_host::commit(whole_file& file, int* error) {
  whole_file_state* s = file.state;
  if (!s) {
    *error = EBADF;
    return commit_end::not_written;
  }
  if (int e = close_written(s, false)) {
    *error = e;
    forget(file, true);
    return commit_end::not_written;
  }
  if (!MoveFileExW(s->temp_path.c_str(), s->final_path.c_str(), move_flags)) {
    *error = move_error(s->final_path);
    forget(file, true);
    return commit_end::not_placed;
  }
  forget(file, false);
  return commit_end::placed;
}

void win32_host::discard(whole_file& file) {
  const int before = errno;
  forget(file, true);
  errno = before;
}

int win32_host::cut_back(whole_file& file, int64_t length) {
  if (!file.state || !file.state->handle) return EBADF;
  if (int error = cut_handle(file.state->handle, length)) return error;
  file.state->error = 0;
  return 0;
}

void win32_host::commit_now(whole_file& file) {
  whole_file_state* s = file.state;
  if (!s) return;
  if (s->handle) unhide(s->handle);
  // Open, but shared for deletion: it moves all the same.
  MoveFileExW(s->temp_path.c_str(), s->final_path.c_str(), move_flags);
}

void win32_host::reserve(const char* path, const char* why) {
  reserved_ = false;
  reserved_file_known_ = false;
  if (!path) return;
  std::wstring wide, folder;
  int error = 0;
  if (!win32_path(path, &wide, &error)) return;
  split_win32_path(wide, &folder, &reserved_name_);
  entry_facts facts;
  if (!facts_at(folder, true, &facts, &error)) return;
  reserved_folder_ = facts.id;
  if (facts_at(wide, true, &facts, &error)) {
    reserved_file_ = facts.id;
    reserved_file_known_ = true;
  }
  reserved_why_ = why ? why : "";
  reserved_ = true;
}

// --- a set of files put in place together --------------------------------

namespace {

// One file of the set, as its moves go.
struct placing {
  whole_file_state* state = nullptr;
  std::wstring aside;  // the file it replaces, kept under a hidden name
  bool had_old = false;
  bool placed = false;
};

// Moves the file at `final_path` aside under a fresh hidden name; false where
// none is there. A name that cannot be had is an error in *error.
bool move_aside(const std::wstring& final_path, std::wstring* aside, win32_name_tags& tags, int* error) {
  const DWORD attributes = GetFileAttributesW(final_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A folder is no file to replace: it stays where it is.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    *error = EISDIR;
    return false;
  }
  std::wstring folder, name;
  split_win32_path(final_path, &folder, &name);
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    *aside = hidden_path(folder, name, tags.next(), L"old");
    // Without MOVEFILE_REPLACE_EXISTING: a file already under that name stays.
    if (MoveFileExW(final_path.c_str(), aside->c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) {
      *error = errno_of_win32(code);
      return false;
    }
  }
  *error = EEXIST;
  return false;
}

// Puts back what the moves of `done` changed: each new file removed from its
// name, the old one (if any) moved back over it; what could not be goes to
// the report.
void undo(std::vector<placing>& done, together_report* report) {
  for (size_t i = done.size(); i-- > 0;) {
    placing& p = done[i];
    bool back = true;
    if (p.had_old) {
      back = MoveFileExW(p.aside.c_str(), p.state->final_path.c_str(), move_flags);
    } else if (p.placed) {
      back = DeleteFileW(p.state->final_path.c_str());
    }
    if (!back) {
      ++report->not_put_back;
      report->first_not_put_back = i;
    }
  }
}

}  // namespace

together_report win32_host::commit_together(std::span<whole_file* const> files) {
  together_report report;
  // Every file whole on disk before the first move: a power loss leaves the
  // old set, never a new name on an empty file.
  int error = 0;
  for (size_t i = 0; i < files.size() && error == 0; ++i) {
    whole_file_state* s = files[i]->state;
    error = !s || !s->handle ? EBADF : close_written(s, true);
    if (error != 0) report.failed = i;
  }
  if (error != 0) {
    for (whole_file* f : files) forget(*f, true);
    report.error = error;
    return report;
  }

  std::vector<placing> done;
  {
    // The end from outside waits for the moves: it never comes half-way.
    ending_held_lock hold;
    for (size_t i = 0; i < files.size(); ++i) {
      placing p;
      p.state = files[i]->state;
      p.had_old = move_aside(p.state->final_path, &p.aside, tags_, &error);
      if (error == 0 && !MoveFileExW(p.state->temp_path.c_str(), p.state->final_path.c_str(), move_flags))
        error = move_error(p.state->final_path);
      p.placed = error == 0;
      if (error != 0) {
        // The one that failed: its old file, moved aside, goes back too.
        if (p.had_old) MoveFileExW(p.aside.c_str(), p.state->final_path.c_str(), move_flags);
        report.failed = i;
        report.in_place = done.size();
        undo(done, &report);
        break;
      }
      done.push_back(p);
    }
    for (const placing& p : done)
      if (error == 0 && p.had_old) DeleteFileW(p.aside.c_str());
    for (whole_file* f : files) forget(*f, error != 0);
  }
  report.error = error;
  report.done = error == 0;
  return report;
}
