#pragma once
// The Win32 host: what the program asks of Windows. Paths are UTF-8 DOS-form
// texts, handed to the wide-character calls; every file is binary. Only the
// host's own files include this.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/keys_win32.h"

// A file being made whole: its handle, its two paths in the form the calls
// take, and whether the end from outside still removes it.
struct whole_file_state {
  void* handle = nullptr;  // null once closed
  std::wstring temp_path;
  std::wstring final_path;
  int error = 0;  // of the first write that failed
};

// The random tags of temporary names, one after another; any thread.
class win32_name_tags {
 public:
  win32_name_tags();
  uint64_t next();

 private:
  uint64_t key_ = 0;
  std::atomic<uint64_t> made_{0};
};

// The identity and kind of what an open handle names; false where it cannot
// be asked. `link_as_itself`: a link (a symbolic link or a junction) opened
// as itself is told as kind other.
bool facts_of_handle(void* handle, bool link_as_itself, entry_facts* out);

// What the Windows path `path` is; `follow` false tells a link as itself.
bool facts_at(const std::wstring& path, bool follow, entry_facts* out, int* error);
// Writes all `size` bytes to the file of `handle`, or the error.
int write_handle(void* handle, const char* data, size_t size);
// Cuts the file of `handle` to `length` bytes; the place it writes at stays.
int cut_handle(void* handle, int64_t length);

class win32_host final : public host {
 public:
  win32_host();
  ~win32_host() override;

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

  int open_log(const char* path, bool fresh, log_file* out) override;
  int write_log(log_file& file, const void* data, size_t size, bool at_once) override;
  int cut_log(log_file& file, int64_t length) override;
  int close_log(log_file& file) override;

  int hold_folder(const char* path, folder_lock* out) override;
  void release_folder(folder_lock& lock) override;
  void on_ending(ending_hook hook, void* context) override;
  void forget_ending(ending_hook hook, void* context) override;
  bool step_begin() override;
  void step_end() override;

  console_kind console_of(int stream) override;
  std::string locale_codeset() override;
  void write_console(int stream, const char* bytes, size_t size, bool utf8) override;
  void flush_console() override;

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
  // The identity of the folder at `folder` (a Windows path).
  bool folder_id(const std::wstring& folder, file_id* out, int* error);
  void write_out(int stream, const char* bytes, size_t size, bool utf8);

  win32_keys keys_;
  win32_name_tags tags_;
  // The reserved file: its own identity, and its folder and name.
  bool reserved_ = false;
  file_id reserved_file_;
  bool reserved_file_known_ = false;
  file_id reserved_folder_;
  std::wstring reserved_name_;
  std::string reserved_why_;
  std::vector<void*> logs_;          // handles; null once closed
  std::vector<void*> held_folders_;  // the lock files' handles
  // Standard output's bytes not yet written: the console gets them a line
  // or a flush at a time.
  std::string pending_out_;
  bool pending_utf8_ = true;
  // Environment values asked for, in UTF-8, kept for the run.
  // A value once given stays where it is: a caller may keep the pointer.
  std::mutex environment_lock_;
  std::deque<std::string> environment_;
};
