#pragma once
// A host that hands every call on to another (the system's): a test's fake
// host derives from it and overrides only the calls it fakes.

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/host/host.h"

class forwarding_host : public host {
 public:
  explicit forwarding_host(host& real) : real_(real) {}

  FILE* open_read(const char* path, int* error) override { return real_.open_read(path, error); }
  bool facts(const char* path, bool follow, entry_facts* out, int* error) override {
    return real_.facts(path, follow, out, error);
  }
  bool facts_of(FILE* file, entry_facts* out) override { return real_.facts_of(file, out); }
  int seek_file(FILE* file, int64_t offset, int origin) override { return real_.seek_file(file, offset, origin); }
  int64_t tell_file(FILE* file) override { return real_.tell_file(file); }
  bool list_folder(const char* path, std::vector<folder_entry>* out, int* error) override {
    return real_.list_folder(path, out, error);
  }

  int create_whole(const char* path, const create_rules& rules, whole_file* out) override {
    return real_.create_whole(path, rules, out);
  }
  int write(whole_file& file, const void* data, size_t size) override { return real_.write(file, data, size); }
  commit_end commit(whole_file& file, int* error) override { return real_.commit(file, error); }
  together_report commit_together(std::span<whole_file* const> files) override {
    return real_.commit_together(files);
  }
  void discard(whole_file& file) override { real_.discard(file); }
  int cut_back(whole_file& file, int64_t length) override { return real_.cut_back(file, length); }
  void commit_now(whole_file& file) override { real_.commit_now(file); }
  void reserve(const char* path, const char* why) override { real_.reserve(path, why); }

  int open_log(const char* path, bool fresh, log_file* out) override { return real_.open_log(path, fresh, out); }
  int write_log(log_file& file, const void* data, size_t size, bool at_once) override {
    return real_.write_log(file, data, size, at_once);
  }
  int cut_log(log_file& file, int64_t length) override { return real_.cut_log(file, length); }
  int close_log(log_file& file) override { return real_.close_log(file); }

  int hold_folder(const char* path, folder_lock* out) override { return real_.hold_folder(path, out); }
  void release_folder(folder_lock& lock) override { real_.release_folder(lock); }
  void on_ending(ending_hook hook, void* context) override { real_.on_ending(hook, context); }
  void forget_ending(ending_hook hook, void* context) override { real_.forget_ending(hook, context); }
  bool step_begin() override { return real_.step_begin(); }
  void step_end() override { real_.step_end(); }

  console_kind console_of(int stream) override { return real_.console_of(stream); }
  std::string locale_codeset() override { return real_.locale_codeset(); }
  void write_console(int stream, const char* bytes, size_t size, bool utf8) override {
    real_.write_console(stream, bytes, size, utf8);
  }
  void flush_console() override { real_.flush_console(); }

  key_source keys_source() override { return real_.keys_source(); }
  void keys_terminal_only() override { real_.keys_terminal_only(); }
  int key_poll() override { return real_.key_poll(); }
  bool keys_ended() override { return real_.keys_ended(); }
  void key_wait() override { real_.key_wait(); }
  void keys_reset() override { real_.keys_reset(); }

  int64_t clock_ms() override { return real_.clock_ms(); }
  const char* environment(const char* name) override { return real_.environment(name); }
  memory_block reserve_memory(size_t size) override { return real_.reserve_memory(size); }
  void release_memory(memory_block block) override { real_.release_memory(block); }
  int processors() override { return real_.processors(); }
  const char* error_text(int error) override { return real_.error_text(error); }

 protected:
  host& real_;
};
