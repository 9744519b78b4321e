#pragma once
// The part the fuzz targets share: one converter run of an input as an
// archive of a chosen kind, and the checks made on what the run left.
//
// The archive is written to a scratch folder (on a memory-backed file system
// where there is one) and read as a run reads each archive: into its
// catalogue (through the layout its base name selects), handed to the
// converter with a fresh run context, closed, and its damage worked out as
// the run tells it. For the layouts that read TIMs from a table of offsets
// the input is cut at each "TIM!" into pieces, and piece i is placed at
// entry i's offset (zeros between), so that small inputs reach every entry.
// The pictures stay in memory: the run's host is one whose files made whole
// never reach the disk (tests/memory_files_host.h), and keeps only what the
// checks need.
//
// Checked beyond the sanitizers: every picture is created directly in the
// output folder and nothing else appears in the scratch folder; every picture
// written is a complete BMP (its length is the one its header declares); a
// converter run writes each picture of the catalogue once and goes through;
// no descriptor and no picture is left open, and no EMS copy held. Inputs
// whose TIM headers ask for more output than a small budget are passed over,
// which keeps each run short.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/catalogue.h"
#include "archive/damage.h"
#include "archive/layout_table.h"
#include "archive/tim.h"
#include "convert/convert_archive.h"
#include "platform/host/ascii.h"
#include "platform/host/console.h"
#include "platform/ml_ems.h"
#include "stream/cache_stream.h"
#include "stream/le_bytes.h"
#include "tests/memory_files_host.h"
#include "tests/run_setup.h"

struct archive_kind {
  char file[16];                  // "MEMO.DAT": its base name selects the layout
  const archive_layout* layout;
  const tim_table* tims;          // where the layout reads TIMs; null for raw records
  bool placed;                    // the input's pieces go to the TIM offsets
};

namespace fuzz_run {

// Where a single-TIM archive's one TIM is: at its start.
inline constexpr uint32_t single_tim_offset[] = {0};
inline constexpr tim_table single_tim_table = {single_tim_offset, 1};

// The kind of archive `name` (a base name of layout_names) selects.
inline archive_kind kind_of(const char* name, const archive_layout* layout) {
  archive_kind kind = {};
  size_t i = 0;
  for (; name[i] && i + 5 < sizeof kind.file; ++i) kind.file[i] = ascii_upper(name[i]);
  std::memcpy(kind.file + i, ".DAT", 5);
  kind.layout = layout;
  kind.tims = layout->kind == layout_kind::single_tim ? &single_tim_table : layout->entries;
  kind.placed = layout->kind == layout_kind::tim_table;
  return kind;
}

// The kinds of every base name whose layout `wanted` takes, in the order of
// the name table (which the seeds' first bytes follow); their count.
template <size_t cap>
inline int kinds_where(bool (*wanted)(const archive_layout&), archive_kind (&kinds)[cap]) {
  int count = 0;
  for (int i = 0; i < layout_name_count && static_cast<size_t>(count) < cap; ++i)
    if (wanted(*layout_names[i].layout)) kinds[count++] = kind_of(layout_names[i].name, layout_names[i].layout);
  return count;
}

constexpr char piece_mark[] = "TIM!";
constexpr size_t piece_mark_size = 4;
constexpr int64_t output_budget = 1 << 20;  // bytes of BMP output per TIM input
constexpr int picture_budget = 64;
// Room in EMS for an input's archive when it is read from offset 0 (a single
// TIM, raw records), none for the pair and table layouts, whose archives are
// mostly the zeros between their entries (SLIDE1: 2 MB): both read paths are
// run, and no input copies a great many zeros.
constexpr uint64_t ems_kb = 32;

inline const char* target_name = "fuzz";
inline const archive_kind* all_kinds = nullptr;
inline int kind_count = 0;
inline const archive_kind* last_kind = nullptr;  // whose archive in/ holds
inline char root_dir[256];
inline char in_dir_path[300];
inline char out_dir_path[300];

inline void discard_console(const char*, size_t) {}

inline void fail(const char* what, const char* name) {
  std::fprintf(stderr, "%s: %s: %s\n", target_name, what, name);
  std::abort();
}

// --- pictures in memory ------------------------------------------------------

inline int pictures_made = 0;  // since the run began

// The run's host: its pictures are checked as they are made and put in
// place, and kept no further.
class picture_host final : public memory_files_host {
 public:
  explicit picture_host(host& real) : memory_files_host(real) {}

 protected:
  // Pictures must be made directly in the output folder, one at a time.
  int on_create(const char* path) override {
    const size_t folder = std::strlen(out_dir_path);
    const char* name = path + folder + 1;
    if (std::strncmp(path, out_dir_path, folder) != 0 || (path[folder] != '\\' && path[folder] != '/') ||
        std::strchr(name, '/') || std::strchr(name, '\\'))
      fail("written outside the output folder", path);
    if (open_files() != 0) fail("two pictures open at once", path);
    ++pictures_made;
    return 0;
  }
  // Its length is the one its header declares.
  void on_placed(const std::string& path, std::vector<uint8_t>& bytes) override {
    const bool complete = bytes.size() >= 6 && bytes[0] == 'B' && bytes[1] == 'M' &&
                          read_le32(bytes.data() + 2) == static_cast<uint64_t>(bytes.size());
    if (!complete) fail("incomplete BMP", path.c_str());
  }
};

// What a run stands on beside the test services: the picture host and a
// read stream over it.
struct run_io {
  picture_host system;
  cache_stream stream{system};
  explicit run_io(host& real) : system(real) {}
};
inline std::unique_ptr<run_io> io;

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
  cache_stream via(test_io().system);
  int error = 0;
  FILE* f = via.open(path, "rb", &error);
  if (!f) return false;
  int64_t bytes = 0;
  int pictures = 0;
  for (int i = 0; i < kind.tims->entries; ++i) {
    tim_header tim;
    if (via.seek(f, kind.tims->offsets[i], SEEK_SET) != 0) continue;
    if (!read_tim_header(via, f, &tim)) continue;
    pictures += tim_picture_count(tim);
    bytes += tim_picture_count(tim) * bmp_size(tim);
  }
  via.close(f);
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
  std::atexit(remove_scratch);
}

// Starts a run of the target as start_converter_run does, its pictures in
// memory: `ctx` stands on the picture host and its read stream, EMS as the
// target sizes it, the console's output dropped.
inline void fuzz_start_run(run_context* ctx) {
  using namespace fuzz_run;
  io.reset();  // over the host of the run before, which the start replaces
  start_converter_run(ctx, out_dir_path);
  ems_substitute_start(test_io().system, ems_kb);
  io = std::make_unique<run_io>(test_io().system);
  ctx->io.system = &io->system;
  ctx->io.stream = &io->stream;
  catch_console(discard_console);
}

// After a run: the archive's copy and every picture let go, and the run's
// host gone.
inline void fuzz_end_run(const char* what) {
  using namespace fuzz_run;
  if (io->stream.state().cached) fail("the archive's copy left held", what);
  if (io->system.open_files() != 0) fail("a picture left open", what);
  io.reset();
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

// Reads the archive at `path` into `catalogue` as the run reads it, through
// the layout its base name selects.
inline void fuzz_read(run_context* ctx, const archive_kind& kind, const char* path, archive_catalogue* catalogue) {
  using namespace fuzz_run;
  auto parts = std::make_unique<path_parts>();  // holds a host-sized directory
  if (!split_path(path, parts.get()) || find_layout(parts->name) != kind.layout) fail("not its own layout", path);
  int error = 0;
  if (!catalogue_open(*ctx->io.stream, path, *kind.layout, catalogue, &error)) fail("cannot open the archive", path);
}

// Closes the archive as the run does, and works out the damage line the run
// tells (without printing it: most inputs are damaged archives).
inline void fuzz_close(archive_catalogue* catalogue) {
  catalogue_close(catalogue);
  const archive_damage damage = catalogue_damage(*catalogue);
  char told[256];
  if (is_damaged(damage)) describe_damage(damage, told, sizeof told);
}

// One converter run of `data` as an archive of `kind`, and the checks.
inline void fuzz_convert(const archive_kind& kind, const uint8_t* data, size_t size) {
  using namespace fuzz_run;
  char path[600];
  if (fuzz_prepare(kind, data, size, path)) {
    auto ctx = std::make_unique<run_context>();  // holds host-sized paths
    fuzz_start_run(ctx.get());
    const int descriptors = open_descriptors();
    auto catalogue = std::make_unique<archive_catalogue>();
    fuzz_read(ctx.get(), kind, path, catalogue.get());
    pictures_made = 0;
    // Standard input holds no key, so the run goes through; a key typed at
    // a terminal that runs the target may stop it ([ESC]).
    const outcome how = convert_archive(ctx.get(), *catalogue);
    if (how == outcome::fail) fail("a converter run that failed", kind.file);
    if (how == outcome::go_on && pictures_made != static_cast<int>(catalogue->pictures.size()))
      fail("not every picture written once", kind.file);
    fuzz_close(catalogue.get());
    if (open_descriptors() != descriptors) fail("a file left open", kind.file);
    fuzz_end_run(kind.file);
    check_nothing_else_written(kind.file);
  }
}
