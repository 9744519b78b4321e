// Files made whole or not at all: each written under a fresh hidden name in
// its folder (DIR/.NAME.TAG.part, TAG random, created exclusively and never
// through a link), then renamed to its own name, which replaces a link
// planted there rather than following it.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/host/ending_posix.h"
#include "platform/host/host_posix.h"
#include "platform/host/name_tag.h"

namespace {

constexpr int name_attempts = 16;
constexpr size_t name_max = 255;
// ".", ".", 16 hexadecimal digits, ".part" around the name.
constexpr size_t temp_name_extra = 1 + 1 + 16 + 5;


// How much of `name` a temporary name keeps: all of it where it fits the
// name limit, else its start, cut at a character's boundary.
size_t kept_length(const char* name) {
  size_t length = std::strlen(name);
  if (length + temp_name_extra <= name_max) return length;
  length = name_max - temp_name_extra;
  while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  return length;
}

// The folder part and the name part of a host path ("." for a bare name,
// "/" at the root).
void split_host_path(const std::string& path, std::string* folder, std::string* name) {
  const char* text = path.c_str();
  const char* slash = std::strrchr(text, '/');
  if (!slash) {
    *folder = std::string(1, '.');
    *name = std::string(text);
    return;
  }
  *folder = std::string(text, slash == text ? 1 : static_cast<size_t>(slash - text));
  *name = std::string(slash + 1);
}

file_id id_of(const struct stat& st) {
  return file_id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Ends a whole file's life: closed (where still open), let go, forgotten.
void forget(whole_file& file, bool remove) {
  whole_file_state* s = file.state;
  if (!s) return;
  if (s->fd >= 0) close(s->fd);
  if (remove) unlinkat(s->dir_fd, ending_temp_name(s->held), 0);
  ending_let_go(s->held);
  delete s;
  file.state = nullptr;
}

}  // namespace

// Names are random so that nobody can plant a file under one in advance
// (O_EXCL would make the create fail, a denial rather than a harm).
name_tags::name_tags() {
  if (getrandom(&key_, sizeof key_, GRND_NONBLOCK) == sizeof key_) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  key_ = name_tag_mix(static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 20 ^
               static_cast<uint64_t>(getpid()) << 40);
}

uint64_t name_tags::next() { return name_tag_mix(key_ ^ ++made_); }

bool posix_host::folder_for(const std::string& folder_path, bool again, open_folder* out, int* error) {
  std::lock_guard<std::mutex> lock(folder_lock_);
  open_folder* known = nullptr;
  for (open_folder& f : folders_)
    if (f.path == folder_path) known = &f;
  if (known && !again) {
    *out = *known;
    return true;
  }
  const int fd = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = errno;
    if (fd >= 0) close(fd);
    return false;
  }
  // One opened before stays open: files still held in it name it.
  folders_.push_back(open_folder{folder_path, fd, id_of(st)});
  *out = folders_.back();
  return true;
}

namespace {

// What lies under `name` in the folder refuses a new file of that name: a
// folder, the archive read now (also behind a link), the reserved file.
// One look at it.
int refusal_of(int dir, const std::string& name, const create_rules& rules, bool reserved, file_id reserved_file) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, 0) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (rules.keep && id_of(st) == *rules.keep) return EEXIST;
  if (reserved && id_of(st) == reserved_file) return host_error_reserved;
  return 0;
}

// Makes ".NAME.TAG.part" in the folder `dir`, held before it exists so that
// an end from outside never finds it unknown (one that comes first removes
// a name that is not there yet); its descriptor, or -1 with errno set.
int create_held(int dir, const char* name, name_tags& tags, held_file** held) {
  const int kept = static_cast<int>(kept_length(name));
  char made[name_max + 1];
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    std::snprintf(made, sizeof made, ".%.*s.%016llx.part", kept, name, static_cast<unsigned long long>(tags.next()));
    *held = ending_hold(dir, made, name);
    if (!*held) {
      errno = ENOMEM;
      return -1;
    }
    const int fd = openat(dir, made, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    ending_let_go(*held);
    errno = error;
    if (error != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

int posix_host::create_whole(const char* path, const create_rules& rules, whole_file* out) {
  out->state = nullptr;
  std::string host_path, folder, name;
  int error = 0;
  if (!posix_path(path, &host_path, &error)) return error;
  split_host_path(host_path, &folder, &name);
  if (name.size() > name_max) return ENAMETOOLONG;
  open_folder dir;
  if (!folder_for(folder, false, &dir, &error)) return error;
  const bool reserved_here = reserved_ && dir.id == reserved_folder_;
  if (reserved_here && name == reserved_name_) return host_error_reserved;
  if (int refused = refusal_of(dir.fd, name, rules, reserved_ && reserved_file_known_, reserved_file_)) return refused;

  ending_installed();
  held_file* held = nullptr;
  int fd = create_held(dir.fd, name.c_str(), tags_, &held);
  // A folder removed and made again since it was opened takes no new file.
  if (fd < 0 && errno == ENOENT && folder_for(folder, true, &dir, &error))
    fd = create_held(dir.fd, name.c_str(), tags_, &held);
  if (fd < 0) return errno;
  out->state = new whole_file_state{fd, dir.fd, held, 0};
  return 0;
}

int posix_host::write(whole_file& file, const void* data, size_t size) {
  whole_file_state* s = file.state;
  if (!s) return EBADF;
  if (s->error != 0) return s->error;
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(s->fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      s->error = n == 0 ? EIO : errno;
      return s->error;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

commit_end posix_host::commit(whole_file& file, int* error) {
  whole_file_state* s = file.state;
  if (!s) {
    *error = EBADF;
    return commit_end::not_written;
  }
  if (s->error != 0) {
    *error = s->error;
    forget(file, true);
    return commit_end::not_written;
  }
  const int closed = close(s->fd);
  s->fd = -1;
  if (closed != 0) {
    *error = errno;
    forget(file, true);
    return commit_end::not_written;
  }
  if (renameat(s->dir_fd, ending_temp_name(s->held), s->dir_fd, ending_final_name(s->held)) != 0) {
    *error = errno;
    forget(file, true);
    return commit_end::not_placed;
  }
  forget(file, false);
  return commit_end::placed;
}

void posix_host::discard(whole_file& file) {
  const int before = errno;
  forget(file, true);
  errno = before;
}

int posix_host::cut_back(whole_file& file, int64_t length) {
  if (!file.state) return EBADF;
  if (ftruncate(file.state->fd, static_cast<off_t>(length)) != 0) return errno;
  file.state->error = 0;
  return 0;
}

void posix_host::commit_now(whole_file& file) {
  whole_file_state* s = file.state;
  if (!s) return;
  renameat(s->dir_fd, ending_temp_name(s->held), s->dir_fd, ending_final_name(s->held));
}

void posix_host::reserve(const char* path, const char* why) {
  reserved_ = false;
  reserved_file_known_ = false;
  if (!path) return;
  std::string host_path, folder;
  int error = 0;
  if (!posix_path(path, &host_path, &error)) return;
  split_host_path(host_path, &folder, &reserved_name_);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return;
  reserved_folder_ = id_of(st);
  if (stat(host_path.c_str(), &st) == 0) {
    reserved_file_ = id_of(st);
    reserved_file_known_ = true;
  }
  reserved_why_ = why ? why : "";
  reserved_ = true;
}

// --- a set of files put in place together --------------------------------

namespace {

// One file of the set, as its renames go.
struct placing {
  whole_file_state* state = nullptr;
  int dir = -1;
  char aside[name_max + 1] = {};  // the file it replaces, kept under a hidden name
  bool had_old = false;
  bool placed = false;
};

// Moves the file under `name` in `dir` aside under a fresh hidden name; false
// where none is there. A name that cannot be had is an error in *error.
bool move_aside(int dir, const char* name, char* aside, name_tags& tags, int* error) {
  struct stat st;
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const unsigned long long tag = tags.next();
    std::snprintf(aside, name_max + 1, ".%.*s.%016llx.old", static_cast<int>(kept_length(name)), name, tag);
    if (faccessat(dir, aside, F_OK, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (renameat(dir, name, dir, aside) == 0) return true;
    *error = errno;
    return false;
  }
  *error = EEXIST;
  return false;
}

// Puts back what the renames of `done` changed: each new file removed from
// its name, the old one (if any) renamed back; what could not be goes to
// the report.
void undo(std::vector<placing>& done, size_t first, together_report* report) {
  for (size_t i = done.size(); i-- > 0;) {
    placing& p = done[i];
    const char* name = ending_final_name(p.state->held);
    bool back = true;
    if (p.had_old) {
      back = renameat(p.dir, p.aside, p.dir, name) == 0;
    } else if (p.placed) {
      back = unlinkat(p.dir, name, 0) == 0;
    }
    if (!back) {
      ++report->not_put_back;
      report->first_not_put_back = first + i;
    }
  }
}

}  // namespace

together_report posix_host::commit_together(std::span<whole_file* const> files) {
  together_report report;
  // Every file whole on disk, and its folder, before the first rename: a
  // power loss leaves the old set, never a new name on an empty file.
  int error = 0;
  for (size_t i = 0; i < files.size() && error == 0; ++i) {
    whole_file_state* s = files[i]->state;
    if (!s) error = EBADF;
    else if (s->error != 0) error = s->error;
    else if (fsync(s->fd) != 0 || close(s->fd) != 0) error = errno;
    if (s && error == 0) s->fd = -1;
    if (error != 0) report.failed = i;
  }
  for (size_t i = 0; i < files.size() && error == 0; ++i)
    if (fsync(files[i]->state->dir_fd) != 0 && errno != EINVAL) {
      error = errno;
      report.failed = i;
    }
  if (error != 0) {
    for (whole_file* f : files) forget(*f, true);
    report.error = error;
    return report;
  }

  std::vector<placing> done;
  {
    // No signal ends the process half-way through the renames.
    ending_signals_held hold;
    for (size_t i = 0; i < files.size(); ++i) {
      placing p;
      p.state = files[i]->state;
      p.dir = p.state->dir_fd;
      const char* name = ending_final_name(p.state->held);
      p.had_old = move_aside(p.dir, name, p.aside, tags_, &error);
      if (error == 0 && renameat(p.dir, ending_temp_name(p.state->held), p.dir, name) != 0) error = errno;
      p.placed = error == 0;
      if (error != 0) {
        // The one that failed: its old file, moved aside, goes back too.
        if (p.had_old) renameat(p.dir, p.aside, p.dir, name);
        report.failed = i;
        report.in_place = done.size();
        undo(done, 0, &report);
        break;
      }
      done.push_back(p);
    }
    for (whole_file* f : files) forget(*f, error != 0);
  }
  if (error != 0) {
    report.error = error;
    return report;
  }
  for (const placing& p : done)
    if (p.had_old) unlinkat(p.dir, p.aside, 0);
  for (const placing& p : done) fsync(p.dir);
  report.done = true;
  return report;
}
