#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The system the program runs on, as one interface: files and folders, files
// made whole, the console's bytes, keys from standard input, the clock, the
// environment and memory. The run's start makes one (host_posix.cc or
// host_win32.cc, chosen by the build) and hands it down; a test hands down a
// fake where a real file is not the point.
//
// Paths are the program's DOS-form texts: "\" and "/" both separate folders;
// what a drive prefix names is the host's own (none on POSIX, a drive on
// Windows). Failures come back as errno values (the Win32 host maps its own
// codes onto them); `error_text` words them for the user.

// Where a file lies: two files are one where both parts agree.
struct file_id {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const file_id&) const = default;
};

// What a name in a folder is. Links are followed; one that leads nowhere is
// told as what stops it.
enum class entry_kind : uint8_t {
  regular,
  folder,
  dangling_link,  // a link whose target is missing
  link_loop,      // links that lead back to themselves, or too many of them
  fifo,
  char_device,
  block_device,
  socket,
  other,
};

struct entry_facts {
  entry_kind kind = entry_kind::other;
  int64_t size = 0;          // regular files
  file_id id;
  int64_t modified_ns = 0;   // when its content last changed, in ns since the epoch
};

struct folder_entry {
  std::string name;  // as the file system spells it (UTF-8 on Windows)
  entry_kind kind = entry_kind::other;
};

// A file being made whole: written under a fresh hidden name beside its own
// name, then put in place by commit or removed by discard; also removed when
// the process is ended from outside (a signal, Ctrl-C, the console closed).
struct whole_file_state;  // the host's own
struct whole_file {
  whole_file_state* state = nullptr;  // null for none
};

// What create_whole refuses besides the system's own reasons.
struct create_rules {
  // A file that must not be replaced (the archive read now), under the name
  // or behind a link there: EEXIST.
  const file_id* keep = nullptr;
};

// A file written as it goes, line by line (frames.tsv, a trace written to a
// pipe or device): what was written stays; a write cut short can be cut back
// to the last whole line.
struct log_file {
  int handle = -1;  // the host's; -1 for none
};

// A folder held by one run at a time (the frames folder).
struct folder_lock {
  int handle = -1;  // the host's; -1 for none
};

// Something to do when the process is ended from outside, before it ends:
// called from a signal handler on POSIX (async-signal-safe code only), from
// the console's control handler on Windows.
using ending_hook = void (*)(void* context);

// What putting a set of whole files in place together did.
struct together_report {
  bool done = false;       // every file is in its place; what stood there is gone
  size_t failed = 0;       // else: the file that could not be put in place
  int error = 0;           // and why
  size_t in_place = 0;     // files before it that were in place, and were put back
  size_t not_put_back = 0; // of those, the ones that could not be: they hold the new file
  size_t first_not_put_back = 0;
};

// How commit ended a whole file.
enum class commit_end {
  placed,       // renamed over its name, whole
  not_written,  // a write or the close failed
  not_placed,   // written, but the rename onto its name failed
};

// Where a key comes from on standard input.
enum class key_source : uint8_t {
  unknown,   // not looked at yet
  terminal,  // typed: raw mode taken on first use, given back on every way out
  script,    // a pipe or file, read byte by byte: every key is taken, in order
  ended,     // closed, or read to its end, or not to be read (a converter run)
};

// What standard output or standard error is.
enum class console_kind : uint8_t {
  redirected,  // a file or pipe: bytes in the encoding the locale asks for
  terminal,    // a POSIX terminal: the same
  console,     // a Windows console: text through its own code page
};

// The memory an expanded-memory block lives in: zero when first touched.
struct memory_block {
  uint8_t* bytes = nullptr;
  size_t size = 0;
};

class host {
 public:
  virtual ~host() = default;

  // --- reading

  // The regular file at `path` opened for reading, in binary; null with
  // *error set.
  virtual FILE* open_read(const char* path, int* error) = 0;
  // What `path` is; `follow` false tells a link as itself (kind other).
  // False with *error set where nothing is there or it cannot be asked.
  virtual bool facts(const char* path, bool follow, entry_facts* out, int* error) = 0;
  // What the open file is.
  virtual bool facts_of(FILE* file, entry_facts* out) = 0;
  // Positions an open file at any 64-bit offset (origin SEEK_SET, SEEK_CUR,
  // SEEK_END); 0 or -1, as fseek gives. Its position.
  virtual int seek_file(FILE* file, int64_t offset, int origin) = 0;
  virtual int64_t tell_file(FILE* file) = 0;
  // The entries of the folder at `path` (not "." and ".."), in no order.
  virtual bool list_folder(const char* path, std::vector<folder_entry>* out, int* error) = 0;

  // --- files made whole

  // Starts the file `path` (see whole_file). A folder under the name gives
  // EISDIR; `rules` add their own refusals. 0 or the error.
  virtual int create_whole(const char* path, const create_rules& rules, whole_file* out) = 0;
  // Appends bytes; 0 or the error (the file is then only fit to discard).
  // Safe to call from an ending hook.
  virtual int write(whole_file& file, const void* data, size_t size) = 0;
  // Ends the file: closed and, where every write went through, renamed over
  // its name; else removed, the earlier file of that name left as it was.
  // *error says why it was not placed.
  virtual commit_end commit(whole_file& file, int* error) = 0;
  // Puts every file of `files` in place together, each synced to disk (and
  // its folder) before the first rename: where one rename fails, those put
  // in place are undone (the files they replaced kept under hidden names
  // until all are in place), so each name holds its old file or every name
  // its new one; the report says which failed, why, and what could not be
  // put back. All the files are ended either way.
  virtual together_report commit_together(std::span<whole_file* const> files) = 0;
  // Removes the file unplaced.
  virtual void discard(whole_file& file) = 0;
  // Cuts the file back to its first `length` bytes (a trace's whole lines);
  // a write that failed before is forgotten, the file being those bytes
  // again, fit to commit. Safe to call from an ending hook.
  virtual int cut_back(whole_file& file, int64_t length) = 0;
  // Ends the file as commit does, from an ending hook (a trace put in place
  // as the process is ended): async-signal-safe, no error told.
  virtual void commit_now(whole_file& file) = 0;
  // Names a file that create_whole never replaces (the trace file): it
  // refuses `path`, and any name of the same file, with host_error_reserved,
  // which error_text words as `why`. Null `path` forgets it.
  virtual void reserve(const char* path, const char* why) = 0;

  // --- files written as they go

  // Opens `path` to write as it goes: with `fresh` a new empty file under
  // that name (made under a fresh hidden name and put in place at once, so
  // that a link planted there is replaced, never followed), else what is
  // there (a pipe or device), from its start. 0 or the error.
  virtual int open_log(const char* path, bool fresh, log_file* out) = 0;
  // Writes all of `data` or fails (a reader that quit is EPIPE, never the
  // end of the process). `at_once`: never waits for a slow reader (a
  // pipe's bytes only where it takes them now).
  // Safe to call from an ending hook.
  virtual int write_log(log_file& file, const void* data, size_t size, bool at_once) = 0;
  virtual int cut_log(log_file& file, int64_t length) = 0;
  virtual int close_log(log_file& file) = 0;

  // --- folders held, and the end from outside

  // Holds the folder at `path` for this run: EWOULDBLOCK where another run
  // holds it. Let go by release_folder, or when the process ends.
  virtual int hold_folder(const char* path, folder_lock* out) = 0;
  virtual void release_folder(folder_lock& lock) = 0;
  // Runs `hook(context)` when the process is ended from outside, before the
  // files made whole and not yet committed are removed (a hook may still put
  // one in place with commit_now); hooks run in the order added. As many as
  // are added; each added once.
  virtual void on_ending(ending_hook hook, void* context) = 0;
  virtual void forget_ending(ending_hook hook, void* context) = 0;
  // A step that the end from outside must not cut in two (a frame's line
  // written, then its file renamed): an end that comes meanwhile waits for
  // it (a second at most), and none begins once the end came (false: do
  // nothing). Any thread; one at a time.
  virtual bool step_begin() = 0;
  virtual void step_end() = 0;
  // The calling thread (a worker's, first thing) never takes the end from
  // outside: the run's own thread does, where the steps are waited for.
  virtual void hold_endings_here() {}

  // --- the console

  virtual console_kind console_of(int stream) = 0;  // 1 standard output, 2 standard error
  // The codeset of the locale's LC_CTYPE as the environment sets it ("SJIS",
  // "UTF-8", ...), empty where none is set.
  virtual std::string locale_codeset() = 0;
  // Writes bytes to stream 1 or 2: as they are where it is redirected or a
  // terminal; on a Windows console they are the UTF-8 of `utf8` true text,
  // shown through the console's wide calls, or code page 932 bytes.
  virtual void write_console(int stream, const char* bytes, size_t size, bool utf8) = 0;
  virtual void flush_console() = 0;
  // Keeps what is written to standard error from now on (the lines a library
  // below the program writes of its own, a display's refusal) off it, until
  // release_error_output, which gives back the first line kept. False where
  // it cannot be kept: it then goes to standard error as ever.
  virtual bool hold_error_output() { return false; }
  virtual std::string release_error_output() { return {}; }

  // --- keys from standard input

  // Learns what standard input is (the start does so before anything is
  // opened, while it is still the caller's).
  virtual key_source keys_source() = 0;
  // From now on a pipe or file is never read (a run that converts leaves a
  // script's input alone); a terminal still is.
  virtual void keys_terminal_only() = 0;
  // The code of a waiting key (key_codes.h; an escape sequence is one key),
  // -1 when none is waiting.
  virtual int key_poll() = 0;
  // True once no key will ever come.
  virtual bool keys_ended() = 0;
  // Blocks until a key may be waiting or a short while has passed, without
  // spinning the processor.
  virtual void key_wait() = 0;
  // Gives a terminal back its settings and forgets what standard input was.
  virtual void keys_reset() = 0;

  // --- the rest

  // Milliseconds of a clock that only goes forward.
  virtual int64_t clock_ms() = 0;
  // The value of an environment variable (UTF-8), or null where it is unset.
  virtual const char* environment(const char* name) = 0;
  // Memory that reads as zero until written, of at least `size` bytes; null
  // when there is none. Given back by release_memory.
  virtual memory_block reserve_memory(size_t size) = 0;
  virtual void release_memory(memory_block block) = 0;
  // How many processors the process may run on.
  virtual int processors() = 0;
  // Why a call failed with `error`, in words for the user: the system's own,
  // and for create_whole's refusals its own ("is the archive being read").
  virtual const char* error_text(int error) = 0;
};

// What create_whole's error is where the name is a reserved file (the trace
// file): a value no system call gives.
constexpr int host_error_reserved = 0x10000;

// The host of the system the program was built for, set up to run: the
// standard streams open (on the null device where they were closed) and
// what standard input is learnt, before anything else is opened.
std::unique_ptr<host> make_system_host();

// The words of the command line, in UTF-8: `argv` as it is on POSIX; on
// Windows the command line as the system gives it in UTF-16, converted.
std::vector<std::string> host_arguments(int argc, char** argv);
