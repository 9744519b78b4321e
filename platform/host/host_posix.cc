#include "platform/host/host_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/host/dos_path.h"
#include "platform/host/ending_posix.h"

// A process without its standard descriptors cannot run safely: a run ended
// by an error.
constexpr int exit_no_standard_streams = 1;

static bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Descriptors 0, 1 and 2 open, so that no archive or picture takes the place
// of a standard stream; a file-size limit met as a write that fails (EFBIG,
// which ends the run with the cannot-write message like a full disk) rather
// than as the end of the process.
static void guard_process() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (is_open(fd)) continue;
    // The lowest free descriptor is the one missing.
    if (open("/dev/null", O_RDWR) == fd) continue;
    if (is_open(STDERR_FILENO)) std::fprintf(stderr, "datvista: /dev/null: %s\n", std::strerror(errno));
    _exit(exit_no_standard_streams);
  }
  signal(SIGXFSZ, SIG_IGN);
}

std::unique_ptr<host> make_system_host() {
  guard_process();
  auto made = std::make_unique<posix_host>();
  made->keys_source();
  return made;
}

std::vector<std::string> host_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool posix_path(const char* dos_path, std::string* out, int* error) {
  if (names_drive(dos_path)) {
    *error = ENOENT;
    return false;
  }
  const size_t length = std::strlen(dos_path);
  if (length + 1 > host_path_max) {
    *error = ENAMETOOLONG;
    return false;
  }
  out->assign(dos_path, length);
  for (char& c : *out)
    if (c == '\\') c = '/';
  return true;
}

posix_host::posix_host() = default;

posix_host::~posix_host() {
  keys_.reset();
  for (log_entry& log : logs_)
    if (log.fd >= 0) close(log.fd);
  for (int fd : held_folders_)
    if (fd >= 0) close(fd);
  // Every whole file is ended by now: their folders go too.
  for (open_folder& f : folders_) close(f.fd);
}

// --- reading ---------------------------------------------------------------

FILE* posix_host::open_read(const char* path, int* error) {
  std::string host_path;
  if (!posix_path(path, &host_path, error)) return nullptr;
  // Never waiting on a FIFO or a device, which a reader refuses as no file.
  const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    *error = errno;
    close(fd);
  }
  return file;
}

static entry_kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return entry_kind::regular;
  if (S_ISDIR(mode)) return entry_kind::folder;
  if (S_ISFIFO(mode)) return entry_kind::fifo;
  if (S_ISCHR(mode)) return entry_kind::char_device;
  if (S_ISBLK(mode)) return entry_kind::block_device;
  if (S_ISSOCK(mode)) return entry_kind::socket;
  return entry_kind::other;
}

static entry_facts facts_from(const struct stat& st) {
  entry_facts f;
  f.kind = kind_of(st.st_mode);
  f.size = static_cast<int64_t>(st.st_size);
  f.id = file_id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  f.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return f;
}

// What a link that cannot be followed is: dangling, or a loop.
static entry_kind broken_link(int dir_fd, const char* name, int error) {
  if (error == ELOOP) return entry_kind::link_loop;
  struct stat own;
  if (fstatat(dir_fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)) return entry_kind::dangling_link;
  return entry_kind::other;
}

bool posix_host::facts(const char* path, bool follow, entry_facts* out, int* error) {
  std::string host_path;
  if (!posix_path(path, &host_path, error)) return false;
  struct stat st;
  if ((follow ? stat(host_path.c_str(), &st) : lstat(host_path.c_str(), &st)) != 0) {
    *error = errno;
    return false;
  }
  *out = facts_from(st);
  return true;
}

bool posix_host::facts_of(FILE* file, entry_facts* out) {
  struct stat st;
  if (!file || fstat(fileno(file), &st) != 0) return false;
  *out = facts_from(st);
  return true;
}

int posix_host::seek_file(FILE* file, int64_t offset, int origin) {
  return fseeko(file, static_cast<off_t>(offset), origin);
}

int64_t posix_host::tell_file(FILE* file) { return static_cast<int64_t>(ftello(file)); }

bool posix_host::list_folder(const char* path, std::vector<folder_entry>* out, int* error) {
  std::string host_path;
  if (!posix_path(path, &host_path, error)) return false;
  DIR* dir = opendir(host_path.empty() ? "." : host_path.c_str());
  if (!dir) {
    *error = errno;
    return false;
  }
  const int dir_fd = dirfd(dir);
  out->clear();
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    folder_entry e;
    e.name = name;
    struct stat st;
    // The type the folder gives spares a look at each plain entry.
    if (entry->d_type == DT_REG) {
      e.kind = entry_kind::regular;
    } else if (entry->d_type == DT_DIR) {
      e.kind = entry_kind::folder;
    } else if (fstatat(dir_fd, name, &st, 0) == 0) {
      e.kind = kind_of(st.st_mode);
    } else {
      e.kind = broken_link(dir_fd, name, errno);
    }
    out->push_back(std::move(e));
  }
  closedir(dir);
  return true;
}

// --- files written as they go -----------------------------------------------

int posix_host::open_log(const char* path, bool fresh, log_file* out) {
  std::string host_path;
  int error = 0;
  if (!posix_path(path, &host_path, &error)) return error;
  int fd = -1;
  if (fresh) {
    whole_file made;
    if (int e = create_whole(path, create_rules{}, &made)) return e;
    fd = dup(whole_fd(made));
    if (fd < 0) {
      error = errno;
      discard(made);
      return error;
    }
    int placing_error = 0;
    if (commit(made, &placing_error) != commit_end::placed) {
      close(fd);
      return placing_error ? placing_error : EIO;
    }
  } else {
    fd = open(host_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
  }
  out->handle = static_cast<int>(logs_.size());
  logs_.push_back(log_entry{fd});
  return 0;
}

// Writes `size` bytes or fails; SIGPIPE held off, so that a reader that quit
// is an EPIPE here rather than the end of the process (a SIGPIPE already
// pending for another write is left for that write's owner).
static int write_holding_pipe(int fd, const char* data, size_t size) {
  sigset_t pipe_only, before, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  sigpending(&pending);
  const bool pipe_was_pending = sigismember(&pending, SIGPIPE) == 1;
  int error = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n == 0 ? EIO : errno;
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  if (error == EPIPE && !pipe_was_pending) {
    const struct timespec now = {0, 0};
    sigtimedwait(&pipe_only, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return error;
}

int posix_host::write_log(log_file& file, const void* data, size_t size, bool at_once) {
  if (file.handle < 0 || static_cast<size_t>(file.handle) >= logs_.size()) return EBADF;
  const int fd = logs_[static_cast<size_t>(file.handle)].fd;
  if (at_once) {
    // From an ending hook: what the reader takes now, and nothing blocks.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const ssize_t n = ::write(fd, data, size);
    return n == static_cast<ssize_t>(size) ? 0 : n < 0 ? errno : EAGAIN;
  }
  return write_holding_pipe(fd, static_cast<const char*>(data), size);
}

int posix_host::cut_log(log_file& file, int64_t length) {
  if (file.handle < 0 || static_cast<size_t>(file.handle) >= logs_.size()) return EBADF;
  return ftruncate(logs_[static_cast<size_t>(file.handle)].fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int posix_host::close_log(log_file& file) {
  if (file.handle < 0 || static_cast<size_t>(file.handle) >= logs_.size()) return EBADF;
  int& fd = logs_[static_cast<size_t>(file.handle)].fd;
  const int result = close(fd) == 0 ? 0 : errno;
  fd = -1;
  file.handle = -1;
  return result;
}

// --- folders held, the end from outside --------------------------------------

int posix_host::hold_folder(const char* path, folder_lock* out) {
  std::string host_path;
  int error = 0;
  if (!posix_path(path, &host_path, &error)) return error;
  const int fd = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    close(fd);
    return error;
  }
  out->handle = static_cast<int>(held_folders_.size());
  held_folders_.push_back(fd);
  return 0;
}

void posix_host::release_folder(folder_lock& lock) {
  if (lock.handle < 0 || static_cast<size_t>(lock.handle) >= held_folders_.size()) return;
  int& fd = held_folders_[static_cast<size_t>(lock.handle)];
  if (fd >= 0) close(fd);
  fd = -1;
  lock.handle = -1;
}

void posix_host::on_ending(ending_hook hook, void* context) {
  ending_install();
  ending_add_hook(hook, context);
}

void posix_host::forget_ending(ending_hook hook, void* context) { ending_remove_hook(hook, context); }

bool posix_host::step_begin() { return ending_step_begin(); }
void posix_host::step_end() { ending_step_end(); }
void posix_host::hold_endings_here() { ending_signals_hold_here(); }

// --- the console -------------------------------------------------------------

console_kind posix_host::console_of(int stream) {
  return isatty(stream == 2 ? STDERR_FILENO : STDOUT_FILENO) ? console_kind::terminal : console_kind::redirected;
}

// The codeset part ("SJIS" of "ja_JP.SJIS@mod") of the first locale variable
// that is set, for a locale that the system has not generated.
static std::string codeset_from_environment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    const char* dot = std::strchr(value, '.');
    return dot ? dot + 1 : "";
  }
  return "";
}

std::string posix_host::locale_codeset() {
  // Keep the rest of the program in the locale it had (the C locale).
  char previous[256] = "C";
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) std::snprintf(previous, sizeof previous, "%s", current);
  if (!std::setlocale(LC_CTYPE, "")) return codeset_from_environment();
  std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous);
  return codeset;
}

void posix_host::write_console(int stream, const char* bytes, size_t size, bool) {
  if (size > 0) std::fwrite(bytes, 1, size, stream == 2 ? stderr : stdout);
}

void posix_host::flush_console() { std::fflush(stdout); }

// --- standard error held -------------------------------------------------------

bool posix_host::hold_error_output() {
  if (error_kept_fd_ >= 0) return true;
  std::fflush(stderr);
  const int kept = memfd_create("datvista-held-errors", MFD_CLOEXEC);
  if (kept < 0) return false;
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved < 0 || dup2(kept, STDERR_FILENO) != STDERR_FILENO) {
    if (saved >= 0) close(saved);
    close(kept);
    return false;
  }
  error_kept_fd_ = kept;
  error_saved_fd_ = saved;
  return true;
}

std::string posix_host::release_error_output() {
  if (error_kept_fd_ < 0) return {};
  std::fflush(stderr);
  dup2(error_saved_fd_, STDERR_FILENO);
  char text[512];
  const ssize_t got = pread(error_kept_fd_, text, sizeof text - 1, 0);
  text[got > 0 ? got : 0] = 0;
  text[std::strcspn(text, "\r\n")] = 0;
  close(error_saved_fd_);
  close(error_kept_fd_);
  error_kept_fd_ = error_saved_fd_ = -1;
  return text;
}

// --- the rest ----------------------------------------------------------------

int64_t posix_host::clock_ms() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const char* posix_host::environment(const char* name) { return std::getenv(name); }

memory_block posix_host::reserve_memory(size_t size) {
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return {};
  // Large copies fault in fewer pages.
  madvise(memory, size, MADV_HUGEPAGE);
  return memory_block{static_cast<uint8_t*>(memory), size};
}

void posix_host::release_memory(memory_block block) {
  if (block.bytes) munmap(block.bytes, block.size);
}

int posix_host::processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

const char* posix_host::error_text(int error) {
  if (error == EEXIST) return "is the archive being read";
  if (error == host_error_reserved) return reserved_why_.c_str();
  return std::strerror(error != 0 ? error : EIO);
}
