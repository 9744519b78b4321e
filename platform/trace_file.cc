#include "platform/trace_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/pc98/trace.h"

namespace {

// Lines go out in pieces of whole lines no longer than a pipe takes at once
// (PIPE_BUF on Linux), so that a pipe never holds a line cut short: a piece
// is written whole or not at all, also when the process is ended during its
// write.
constexpr size_t piece_max = 4096;

// The length of the longest run of whole lines from `data` that fits a piece.
size_t piece_length(const char* data, size_t size) {
  if (size <= piece_max) return size;
  size_t length = piece_max;
  while (length > 0 && data[length - 1] != '\n') --length;
  return length > 0 ? length : size;  // a line longer than a piece: whole at least
}

// FILE's folder ("." for a bare name, "/" at the root) and name, parted at
// its last "/" or "\".
void split_file(const std::string& path, std::string* dir, std::string* name) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    *dir = std::string(1, '.');  // not from a literal: GCC 12 warns of an overlap wrongly
    *name = path;
    return;
  }
  *dir = path.substr(0, slash == 0 ? 1 : slash);
  *name = path.substr(slash + 1);
}

// True where FILE's folder is the frames folder `frames_dir`.
bool in_frames_folder(host& system, const std::string& path, const char* frames_dir) {
  if (!frames_dir) return false;
  std::string dir, name;
  split_file(path, &dir, &name);
  entry_facts a, b;
  int error = 0;
  return system.facts(dir.c_str(), true, &a, &error) && system.facts(frames_dir, true, &b, &error) && a.id == b.id;
}

std::string setting_named(const char* path) {
  std::string setting = "DATVISTA_TRACE=";
  setting.append(path);
  return setting;
}

class trace_writer final : public trace_file {
 public:
  trace_writer(host& system, console& out, const char* path)
      : system_(system), out_(out), setting_(setting_named(path)) {}
  ~trace_writer() override {
    if (open_) finish(false);
  }

  // Opens FILE where it is a pipe or device, else makes it anew in its
  // folder; 0 or the error.
  int make(const char* path) {
    entry_facts facts;
    int error = 0;
    if (system_.facts(path, true, &facts, &error)) {
      if (facts.kind == entry_kind::folder) return EISDIR;
      if (facts.kind != entry_kind::regular) return system_.open_log(path, false, &log_);
    }
    std::string dir, name;
    split_file(path, &dir, &name);
    if (name.empty()) return ENAMETOOLONG;
    if (const int made = system_.create_whole(path, create_rules{}, &file_)) return made;
    own_file_ = true;
    return 0;
  }

  // The lines gathered from now on go to FILE, also when the process is
  // ended from outside.
  void start() {
    open_ = true;
    trace_write_to(flush_lines, this);
    system_.on_ending(at_ending, this);
  }

  bool written(std::string* what, std::string* reason) override {
    const int failed = failure_.load();
    if (failed == 0) return true;
    handed_on_ = true;
    *what = setting_;
    *reason = system_.error_text(failed);
    return false;
  }

  bool finish(bool told) override {
    if (!open_) return failure_.load() == 0;
    trace_flush();
    trace_write_to(nullptr, nullptr);
    system_.forget_ending(at_ending, this);
    open_ = false;
    const int failure_before = failure_.load();
    int error = failure_before;
    int ended = 0;
    if (own_file_) {
      if (system_.commit(file_, &ended) == commit_end::placed) ended = 0;
    } else {
      ended = system_.close_log(log_);
    }
    if (error == 0) error = ended;
    if (error == 0) return true;
    failure_.store(error);
    // A failure handed on by written() is the caller's to tell; a later one
    // (closing, putting FILE in place) is told here.
    if (!told && !(handed_on_ && error == failure_before)) out_.error_line(setting_.c_str(), system_.error_text(error));
    return false;
  }

 private:
  int write_piece(const char* data, size_t size, bool at_once) {
    return own_file_ ? system_.write(file_, data, size) : system_.write_log(log_, data, size, at_once);
  }

  // The trace's flush: the block's lines out, piece by piece. The first write
  // that fails stops the trace, cut back to its last whole line (a pipe holds
  // only whole pieces); the run learns of it from written().
  static void flush_lines(void* context) {
    trace_writer& t = *static_cast<trace_writer*>(context);
    size_t size;
    const char* data = trace_pending(&size);
    t.flushing_.store(true);
    while (t.failure_.load() == 0 && size > 0) {
      const size_t length = piece_length(data, size);
      if (const int error = t.write_piece(data, length, false)) {
        if (t.own_file_) t.system_.cut_back(t.file_, t.whole_length_);
        t.failure_.store(error);
        break;
      }
      if (t.own_file_) t.whole_length_ += static_cast<int64_t>(length);
      data += length;
      size -= length;
    }
    trace_pending_clear();
    t.flushing_.store(false);
  }

  // The process is ended from outside: the lines gathered so far go out (a
  // pipe's only where it takes them now), then FILE is put in place. Lines
  // that a flush under way was writing are cut back in an own file.
  static void at_ending(void* context) {
    trace_writer& t = *static_cast<trace_writer*>(context);
    if (t.failure_.load() == 0 && !t.flushing_.load()) {
      size_t size;
      const char* data = trace_pending(&size);
      while (size > 0) {
        const size_t length = piece_length(data, size);
        if (t.write_piece(data, length, true) != 0) break;
        if (t.own_file_) t.whole_length_ += static_cast<int64_t>(length);
        data += length;
        size -= length;
      }
    }
    if (t.own_file_) {
      t.system_.cut_back(t.file_, t.whole_length_);
      t.system_.commit_now(t.file_);
    }
  }

  host& system_;
  console& out_;
  const std::string setting_;  // "DATVISTA_TRACE=FILE", as messages name it
  bool own_file_ = false;      // made whole under a hidden name, put in place at the end
  whole_file file_;
  log_file log_;               // a pipe or device, written as it is
  int64_t whole_length_ = 0;   // the bytes of whole lines in an own file
  std::atomic<bool> flushing_{false};
  std::atomic<int> failure_{0};  // the error of the write that stopped the trace
  bool open_ = false;  // started and not yet finished
  bool handed_on_ = false;  // written() gave the failure to the run, which tells it
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read when the process is ended from outside");

}  // namespace

std::unique_ptr<trace_file> trace_file::open(host& system, console& out, const char* path, const char* frames_dir,
                                             std::string* why) {
  if (in_frames_folder(system, path, frames_dir)) {
    why->assign("is in the frames folder ");
    why->append(frames_dir);
    why->append(", where it would meet the frames");
    return nullptr;
  }
  auto trace = std::make_unique<trace_writer>(system, out, path);
  if (const int error = trace->make(path)) {
    *why = system.error_text(error);
    return nullptr;
  }
  system.reserve(path, "is the trace file (DATVISTA_TRACE)");
  trace->start();
  return trace;
}
