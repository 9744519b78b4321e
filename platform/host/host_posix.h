#pragma once
// The POSIX host: what the program asks of the system, on Linux and other
// POSIX systems. Only the host's own files include this.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/keys_posix.h"

struct held_file;

// A file being made whole: its descriptor, its folder, and its place among
// the files the end from outside removes.
struct whole_file_state {
  int fd = -1;
  int dir_fd = -1;
  held_file* held = nullptr;
  int error = 0;  // of the first write that failed
};

// The descriptor a whole file is written through.
inline int whole_fd(const whole_file& file) { return file.state ? file.state->fd : -1; }

// The random tags of temporary names, one after another; any thread.
class name_tags {
 public:
  name_tags();
  uint64_t next();

 private:
  uint64_t key_ = 0;
  std::atomic<uint64_t> made_{0};
};

// What a DOS-form path names on this host: "\" is "/"; a drive prefix names
// no file (ENOENT); a path longer than the host takes is ENAMETOOLONG.
bool posix_path(const char* dos_path, std::string* out, int* error);

class posix_host final : public host {
 public:
  posix_host();
  ~posix_host() override;

  FILE* open_read(const char* path, int* error) override;
  bool facts(const char* path, bool follow, entry_facts* out, int* error) override;
  bool facts_of(FILE* file, entry_facts* out) override;
  int seek_file(FILE* file, int64_t offset, int origin) override;
  int64_t tell_file(FILE* file) override;
  bool list_folder(const char* path, std::vector<folder_entry>* out, int* error) override;

  int create_whole(const char* path, const create_rules& rules, whole_file* out) override;
  int write(whole_file& file, const void* data, size_t size) override;
  commit_end commit(whole_file& file, int* error) override;
  together_report commit_together(std::span<whole_file* const> files) override;
  void discard(whole_file& file) override;
  int cut_back(whole_file& file, int64_t length) override;
  void commit_now(whole_file& file) override;
  void reserve(const char* path, const char* why) override;

  int open_log(const char* path, bool create, log_file* out) override;
  int write_log(log_file& file, const void* data, size_t size, bool at_once) override;
  int cut_log(log_file& file, int64_t length) override;
  int close_log(log_file& file) override;

  int hold_folder(const char* path, folder_lock* out) override;
  void release_folder(folder_lock& lock) override;
  void on_ending(ending_hook hook, void* context) override;
  void forget_ending(ending_hook hook, void* context) override;
  bool step_begin() override;
  void step_end() override;
  void hold_endings_here() override;

  console_kind console_of(int stream) override;
  std::string locale_codeset() override;
  void write_console(int stream, const char* bytes, size_t size, bool utf8) override;
  void flush_console() override;
  bool hold_error_output() override;
  std::string release_error_output() override;

  key_source keys_source() override { return keys_.source(); }
  void keys_terminal_only() override { keys_.terminal_only(); }
  int key_poll() override { return keys_.poll(); }
  bool keys_ended() override { return keys_.ended(); }
  void key_wait() override { keys_.wait(); }
  void keys_reset() override { keys_.reset(); }

  int64_t clock_ms() override;
  const char* environment(const char* name) override;
  memory_block reserve_memory(size_t size) override;
  void release_memory(memory_block block) override;
  int processors() override;
  const char* error_text(int error) override;

 private:
  // A folder whole files are made in, held open: one open a run for each
  // folder its files go into, and a folder path too long for the temporary
  // name's length still takes the file. Kept until the host goes (a file
  // held in it names it); `again` opens the path anew (the folder was made
  // again since).
  struct open_folder {
    std::string path;
    int fd = -1;
    file_id id;
  };
  bool folder_for(const std::string& folder_path, bool again, open_folder* out, int* error);

  stdin_keys keys_;
  name_tags tags_;
  std::mutex folder_lock_;  // frames are made from worker threads
  std::vector<open_folder> folders_;
  // The reserved file: its own identity, and its folder and name.
  bool reserved_ = false;
  file_id reserved_file_;
  bool reserved_file_known_ = false;
  file_id reserved_folder_;
  std::string reserved_name_;
  std::string reserved_why_;
  struct log_entry {
    int fd = -1;
  };
  std::vector<log_entry> logs_;
  std::vector<int> held_folders_;
  // Standard error while it is held: where its bytes go, and where it was.
  int error_kept_fd_ = -1;
  int error_saved_fd_ = -1;
};
