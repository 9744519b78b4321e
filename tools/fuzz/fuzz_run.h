#pragma once
// The part the fuzz targets share: one converter run of an input as an
// archive of a chosen kind, and the checks made on what the run left.
//
// The archive is written to a scratch folder (on a memory-backed file system
// where there is one) and goes through dispatch as in a real run. For the
// layouts that read TIMs from a table of offsets the input is cut at each
// "TIM!" into pieces, and piece i is placed at entry i's offset (zeros
// between), so that small inputs reach every entry. The pictures stay in
// memory: the file layer's create seam hands the BMP writer a stream that
// keeps only what the checks need.
//
// Checked beyond the sanitizers: every picture is created directly in the
// output folder and nothing else appears in the scratch folder; every picture
// written is a complete BMP (its length is the one its header declares); no
// descriptor and no picture stream is left open. Inputs whose TIM headers ask
// for more output than a small budget are passed over, which keeps each run
// short.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/tim.h"
#include "archive/tim_offsets.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/host_exit.h"
#include "run/walk.h"
#include "stream/cache_stream.h"
#include "stream/le_bytes.h"
#include "tests/run_setup.h"

struct archive_kind {
  const char* file;
  const tim_table* tims;  // where the layout reads TIMs; null for raw records
  bool placed;            // the input's pieces go to the TIM offsets
};

namespace fuzz_run {

// Where a single-TIM archive's one TIM is: at its start.
inline constexpr uint32_t single_tim_offset[] = {0};
inline constexpr tim_table single_tim_table = {single_tim_offset, 1};

constexpr char piece_mark[] = "TIM!";
constexpr size_t piece_mark_size = 4;
constexpr int64_t output_budget = 1 << 20;  // bytes of BMP output per TIM input
constexpr int picture_budget = 64;

inline const char* target_name = "fuzz";
inline const archive_kind* all_kinds = nullptr;
inline int kind_count = 0;
inline const archive_kind* last_kind = nullptr;  // whose archive in/ holds
inline char root_dir[256];
inline char in_dir_path[300];
inline char out_dir_path[300];
inline jmp_buf run_ended;

inline void discard_console(const char*, size_t) {}
[[noreturn]] inline void jump_back(int) { longjmp(run_ended, 1); }

inline void fail(const char* what, const char* name) {
  std::fprintf(stderr, "%s: %s: %s\n", target_name, what, name);
  std::abort();
}

// --- pictures in memory ------------------------------------------------------

// The one picture open at a time (the writer holds at most one): its length
// so far and the head that declares the whole length.
struct caught_picture {
  FILE* stream;
  bool open;
  bool abandoned;  // the run ended while it was written: it may be cut short
  int64_t length;
  uint8_t head[6];
  char path[600];
};
inline caught_picture picture;

inline ssize_t catch_bytes(void*, const char* data, size_t size) {
  for (size_t i = 0; i < size && picture.length + static_cast<int64_t>(i) < 6; ++i)
    picture.head[picture.length + i] = static_cast<uint8_t>(data[i]);
  picture.length += static_cast<int64_t>(size);
  return static_cast<ssize_t>(size);
}

inline int finish_picture(void*) {
  const bool complete = picture.length >= 6 && picture.head[0] == 'B' && picture.head[1] == 'M' &&
                        read_le32(picture.head + 2) == static_cast<uint64_t>(picture.length);
  if (!complete && !picture.abandoned) fail("incomplete BMP", picture.path);
  picture.open = false;
  return 0;
}

// Pictures must be made directly in the output folder.
inline FILE* catch_picture(const char* host_path) {
  const size_t folder = std::strlen(out_dir_path);
  if (std::strncmp(host_path, out_dir_path, folder) != 0 || host_path[folder] != '/' ||
      std::strchr(host_path + folder + 1, '/'))
    fail("written outside the output folder", host_path);
  if (picture.open) fail("two pictures open at once", host_path);
  picture = caught_picture{nullptr, true, false, 0, {}, {}};
  std::snprintf(picture.path, sizeof picture.path, "%s", host_path);
  static const cookie_io_functions_t io = {nullptr, catch_bytes, nullptr, finish_picture};
  picture.stream = fopencookie(nullptr, "wb", io);
  return picture.stream;
}

// --- the archive -------------------------------------------------------------

inline bool write_all(int fd, const uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, at);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

// Byte by byte rather than by memcmp, which the sanitizers and the fuzzer
// would both intercept at every position.
inline const uint8_t* find_mark(const uint8_t* from, const uint8_t* end) {
  for (const uint8_t* p = from; p + piece_mark_size <= end; ++p)
    if (p[0] == piece_mark[0] && p[1] == piece_mark[1] && p[2] == piece_mark[2] && p[3] == piece_mark[3]) return p;
  return nullptr;
}

// Writes the archive: the input as it is, or its pieces at the table's offsets.
inline bool write_archive(const char* path, const archive_kind& kind, const uint8_t* data, size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  if (!kind.placed) {
    ok = write_all(fd, data, size, 0);
  } else {
    const uint8_t* end = data + size;
    const uint8_t* piece = data;
    off_t length = 0;
    for (int i = 0; i < kind.tims->entries && piece; ++i) {
      const uint8_t* mark = find_mark(piece, end);
      const uint8_t* piece_end = mark ? mark : end;
      const off_t at = kind.tims->offsets[i];
      ok = ok && write_all(fd, piece, static_cast<size_t>(piece_end - piece), at);
      if (at + (piece_end - piece) > length) length = at + (piece_end - piece);
      piece = mark ? mark + piece_mark_size : nullptr;
    }
    ok = ok && ftruncate(fd, length) == 0;
  }
  close(fd);
  return ok;
}

inline int64_t bmp_size(const tim_header& tim) {
  const int64_t stride = tim.colours == 16 ? (tim.width + 7) / 8 * 4 : (tim.width + 3) / 4 * 4;
  return 54 + tim.colours * 4 + stride * 2 * tim.height;
}

// True when the TIMs the layout will read stay within the output budget.
inline bool within_budget(const char* path, const archive_kind& kind) {
  if (!kind.tims) return true;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int64_t bytes = 0;
  int pictures = 0;
  for (int i = 0; i < kind.tims->entries; ++i) {
    tim_header tim;
    if (fseeko(f, kind.tims->offsets[i], SEEK_SET) != 0) continue;
    if (!read_tim_header(f, &tim)) continue;
    pictures += tim_picture_count(tim);
    bytes += tim_picture_count(tim) * bmp_size(tim);
  }
  std::fclose(f);
  return pictures <= picture_budget && bytes <= output_budget;
}

// --- what the run left -------------------------------------------------------

// Nothing but the archive in in/, nothing at all in out/ (the pictures went
// to memory), nothing but in/ and out/ in the scratch folder.
inline void check_nothing_else_written(const char* archive_file) {
  const char* folders[] = {root_dir, in_dir_path, out_dir_path};
  for (const char* folder : folders) {
    DIR* dir = opendir(folder);
    if (!dir) fail("scratch folder gone", folder);
    while (dirent* e = readdir(dir)) {
      const char* n = e->d_name;
      bool expected = std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0;
      if (folder == root_dir) expected = expected || std::strcmp(n, "in") == 0 || std::strcmp(n, "out") == 0;
      if (folder == in_dir_path) expected = expected || std::strcmp(n, archive_file) == 0;
      if (!expected) fail("written outside the output folder", n);
    }
    closedir(dir);
  }
}

[[gnu::noinline]] inline int open_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int n = 0;
  while (readdir(dir)) ++n;
  closedir(dir);
  return n;
}

// A memory-backed file system for the archives where the host has one.
inline const char* scratch_parent() {
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

inline void remove_scratch() {
  for (int i = 0; i < kind_count; ++i) {
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", in_dir_path, all_kinds[i].file);
    unlink(path);
  }
  rmdir(in_dir_path);
  rmdir(out_dir_path);
  rmdir(root_dir);
}

}  // namespace fuzz_run

// Makes the scratch folder and puts the seams in place; `kinds` are every
// kind the target runs (their archives are removed at exit).
inline void fuzz_start(const char* target, const archive_kind* kinds, int count) {
  using namespace fuzz_run;
  target_name = target;
  all_kinds = kinds;
  kind_count = count;
  std::snprintf(root_dir, sizeof root_dir, "%s/%s.XXXXXX", scratch_parent(), target);
  if (!mkdtemp(root_dir)) fail("cannot make a scratch folder", root_dir);
  std::snprintf(in_dir_path, sizeof in_dir_path, "%s/in", root_dir);
  std::snprintf(out_dir_path, sizeof out_dir_path, "%s/out", root_dir);
  if (mkdir(in_dir_path, 0700) != 0 || mkdir(out_dir_path, 0700) != 0) fail("cannot make", root_dir);
  host_exit_hook = jump_back;
  dos_set_create_hook(catch_picture);
  // Room in EMS for an input's archive when it is read from offset 0 (a
  // single TIM, raw records), none for the pair and table layouts, whose
  // archives are mostly the zeros between their entries (SLIDE1: 2 MB): both
  // read paths are run, and no input copies a great many zeros.
  setenv("DATVISTA_EMS_KB", "32", 0);
  std::atexit(remove_scratch);
}

// Writes `data` as the archive of `kind` into in/ (its path in `path`, room
// 600); false when its TIMs ask for more output than the budget.
inline bool fuzz_prepare(const archive_kind& kind, const uint8_t* data, size_t size, char* path) {
  using namespace fuzz_run;
  // The archive of the input before stays when this one is of its kind: it is
  // written over.
  if (last_kind && last_kind != &kind) {
    std::snprintf(path, 600, "%s/%s", in_dir_path, last_kind->file);
    unlink(path);
  }
  last_kind = &kind;
  std::snprintf(path, 600, "%s/%s", in_dir_path, kind.file);
  if (!write_archive(path, kind, data, size)) fail("cannot write the archive", path);
  return within_budget(path, kind);
}

// The archive a run opened and has not closed: each target (one source file
// that includes this header) is linked with
// fopen and fclose wrapped (tools/CMakeLists.txt), since a run that ends at
// a key inside a layout leaves it open, as a real exit would close it.
namespace fuzz_run {
inline FILE* open_archive = nullptr;
}
extern "C" FILE* __real_fopen64(const char* path, const char* mode);
extern "C" int __real_fclose(FILE* stream);
extern "C" FILE* __wrap_fopen64(const char* path, const char* mode) {
  FILE* stream = __real_fopen64(path, mode);
  const size_t folder = std::strlen(fuzz_run::in_dir_path);
  if (stream && mode[0] == 'r' && std::strncmp(path, fuzz_run::in_dir_path, folder) == 0)
    fuzz_run::open_archive = stream;
  return stream;
}
extern "C" FILE* __wrap_fopen(const char* path, const char* mode) { return __wrap_fopen64(path, mode); }
extern "C" int __wrap_fclose(FILE* stream) {
  if (stream == fuzz_run::open_archive) fuzz_run::open_archive = nullptr;
  return __real_fclose(stream);
}

// After a run that ended inside a layout (the exit hook jumped back): closes
// what a real exit would have.
inline void fuzz_close_after_jump() {
  using namespace fuzz_run;
  if (open_archive) std::fclose(open_archive);
  if (picture.open) {
    picture.abandoned = true;
    std::fclose(picture.stream);
  }
}

// One converter run of `data` as an archive of `kind`, and the checks.
inline void fuzz_convert(const archive_kind& kind, const uint8_t* data, size_t size) {
  using namespace fuzz_run;
  char path[600];
  if (fuzz_prepare(kind, data, size, path)) {
    start_converter_run(out_dir_path);
    console_set_sink(discard_console);  // the reset above puts standard output back
    const int descriptors = open_descriptors();
    if (setjmp(run_ended) == 0) {
      dispatch_archive(path);
      if (open_descriptors() != descriptors) fail("a file left open", kind.file);
      if (picture.open) fail("a picture left open", picture.path);
    } else {
      fuzz_close_after_jump();
    }
    cache_stream_reset();
    check_nothing_else_written(kind.file);
  }
}
