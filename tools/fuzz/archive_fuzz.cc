// libFuzzer target over archive decoding in converter mode.
//
// Input: the first byte picks one of the fifteen archive names; the rest is
// the archive. For the layouts that read TIMs from a table of offsets the rest
// is cut at each "TIM!" into pieces, and piece i is placed at entry i's offset
// (zeros between), so that small inputs reach every entry. The archive goes
// through dispatch as in a real run, the pictures into a scratch folder that
// is emptied after each input.
//
// Checked beyond the sanitizers: nothing is written outside the output
// folder, and every file written is a complete BMP (its length is the one its
// header declares). Inputs whose TIM headers ask for more output than a small
// budget are passed over, which keeps each run short.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stream/cache_stream.h"
#include "tests/run_setup.h"
#include "archive/le_bytes.h"
#include "archive/tim.h"
#include "archive/tim_offsets.h"
#include "platform/console.h"
#include "platform/host_exit.h"
#include "run/walk.h"

namespace {

struct archive_kind {
  const char* file;
  const tim_table* tims;  // where the layout reads TIMs; null for raw records
  bool placed;            // the input's pieces go to the TIM offsets
};

const uint32_t start_offset[] = {0};
const tim_table single_tim_table = {start_offset, 1};

const archive_kind kinds[] = {
    {"BG.DAT", nullptr, false},
    {"HITO.DAT", nullptr, false},
    {"ITEM.DAT", nullptr, false},
    {"CONFIG.DAT", &single_tim_table, false},
    {"JUKE.DAT", &single_tim_table, false},
    {"SLOT.DAT", &single_tim_table, false},
    {"TITLE.DAT", &single_tim_table, false},
    {"BJ.DAT", &tim_pair_table, true},
    {"JOKER.DAT", &tim_pair_table, true},
    {"MEMO.DAT", &memo_table, true},
    {"PLYCHG.DAT", &plychg_table, true},
    {"SAVELOAD.DAT", &saveload_table, true},
    {"SLIDE1.DAT", &slide1_table, true},
    {"SUIRI.DAT", &suiri_table, true},
    {"TEL.DAT", &tel_table, true},
};
constexpr int kind_count = sizeof kinds / sizeof kinds[0];

constexpr char piece_mark[] = "TIM!";
constexpr size_t piece_mark_size = 4;
constexpr int64_t output_budget = 16 << 20;  // bytes of BMP output per input
constexpr int picture_budget = 64;

char root_dir[256];
char in_dir_path[300];
char out_dir_path[300];
jmp_buf run_ended;

void discard_console(const char*, size_t) {}
[[noreturn]] void jump_back(int) { longjmp(run_ended, 1); }

void fail(const char* what, const char* name) {
  std::fprintf(stderr, "archive_fuzz: %s: %s\n", what, name);
  std::abort();
}

bool write_all(int fd, const uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, at);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

const uint8_t* find_mark(const uint8_t* from, const uint8_t* end) {
  for (const uint8_t* p = from; p + piece_mark_size <= end; ++p)
    if (std::memcmp(p, piece_mark, piece_mark_size) == 0) return p;
  return nullptr;
}

// Writes the archive: the input as it is, or its pieces at the table's offsets.
bool write_archive(const char* path, const archive_kind& kind, const uint8_t* data, size_t size) {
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

int64_t bmp_size(const tim_header& tim) {
  const int64_t stride = tim.colours == 16 ? (tim.width + 7) / 8 * 4 : (tim.width + 3) / 4 * 4;
  return 54 + tim.colours * 4 + stride * 2 * tim.height;
}

// True when the TIMs the layout will read stay within the output budget.
bool within_budget(const char* path, const archive_kind& kind) {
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

// Removes the files of the output folder, checking first that each is a
// complete BMP when `complete` (a run that ended early may leave one cut short).
void check_and_empty_output(bool complete) {
  DIR* dir = opendir(out_dir_path);
  if (!dir) fail("output folder gone", out_dir_path);
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", out_dir_path, e->d_name);
    if (complete) {
      struct stat st;
      uint8_t head[6] = {};
      FILE* f = std::fopen(path, "rb");
      if (!f || stat(path, &st) != 0) fail("unreadable output", path);
      const size_t got = std::fread(head, 1, sizeof head, f);
      std::fclose(f);
      if (got != sizeof head || head[0] != 'B' || head[1] != 'M' ||
          read_le32(head + 2) != static_cast<uint64_t>(st.st_size))
        fail("incomplete BMP", path);
    }
    unlink(path);
  }
  closedir(dir);
}

// Nothing but the archive in in/, nothing but in/ and out/ in the scratch folder.
void check_nothing_else_written(const char* archive_file) {
  const char* folders[] = {root_dir, in_dir_path};
  for (const char* folder : folders) {
    DIR* dir = opendir(folder);
    if (!dir) fail("scratch folder gone", folder);
    while (dirent* e = readdir(dir)) {
      const char* n = e->d_name;
      const bool expected = std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0 ||
                            (folder == root_dir ? std::strcmp(n, "in") == 0 || std::strcmp(n, "out") == 0
                                                : std::strcmp(n, archive_file) == 0);
      if (!expected) fail("written outside the output folder", n);
    }
    closedir(dir);
  }
}

int open_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int n = 0;
  while (readdir(dir)) ++n;
  closedir(dir);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::snprintf(root_dir, sizeof root_dir, "%s/archive_fuzz.XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (!mkdtemp(root_dir)) fail("cannot make a scratch folder", root_dir);
  std::snprintf(in_dir_path, sizeof in_dir_path, "%s/in", root_dir);
  std::snprintf(out_dir_path, sizeof out_dir_path, "%s/out", root_dir);
  if (mkdir(in_dir_path, 0700) != 0 || mkdir(out_dir_path, 0700) != 0) fail("cannot make", root_dir);
  console_set_sink(discard_console);
  host_exit_hook = jump_back;
  std::atexit([] {
    check_and_empty_output(false);
    for (const archive_kind& kind : kinds) {
      char path[600];
      std::snprintf(path, sizeof path, "%s/%s", in_dir_path, kind.file);
      unlink(path);
    }
    rmdir(in_dir_path);
    rmdir(out_dir_path);
    rmdir(root_dir);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const archive_kind& kind = kinds[data[0] % kind_count];
  char path[600];
  std::snprintf(path, sizeof path, "%s/%s", in_dir_path, kind.file);
  if (!write_archive(path, kind, data + 1, size - 1)) fail("cannot write the archive", path);
  if (within_budget(path, kind)) {
    start_converter_run(out_dir_path);
    const int descriptors = open_descriptors();
    bool ended_early = false;
    if (setjmp(run_ended) == 0) {
      dispatch_archive(path);
      if (open_descriptors() != descriptors) fail("a file left open", kind.file);
    } else {
      // The run ended inside a layout: close what a real exit would have.
      ended_early = true;
      if (cached_stream) std::fclose(cached_stream);
    }
    cache_stream_reset();
    check_nothing_else_written(kind.file);
    check_and_empty_output(!ended_early);
  }
  unlink(path);
  return 0;
}
