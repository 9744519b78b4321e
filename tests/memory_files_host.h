#pragma once
// A host whose files made whole stay in memory: create_whole, write, commit,
// commit_together and discard never touch the disk; every other call goes to
// the real host. For tests and fuzz targets that look at what was written
// rather than at the file system. A derived host checks each file as it is
// created (a refusal is its error) and as it is put in place.

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host/system_host.h"
#include "tests/forwarding_host.h"

class memory_files_host : public forwarding_host {
 public:
  explicit memory_files_host(host& real) : forwarding_host(real) {}
  ~memory_files_host() override {
    for (auto& [state, file] : open_) delete state;
  }

  // The files put in place, by the path they were created under.
  std::map<std::string, std::vector<uint8_t>> files;

  // Files created and not yet committed or discarded.
  size_t open_files() const { return open_.size(); }

  int create_whole(const char* path, const create_rules&, whole_file* out) override {
    out->state = nullptr;
    if (int refused = on_create(path)) return refused;
    auto* state = new whole_file_state{};
    open_[state] = open_file{path, {}};
    out->state = state;
    return 0;
  }
  int write(whole_file& file, const void* data, size_t size) override {
    open_file* f = find(file);
    if (!f) return EBADF;
    const auto* bytes = static_cast<const uint8_t*>(data);
    f->bytes.insert(f->bytes.end(), bytes, bytes + size);
    return 0;
  }
  commit_end commit(whole_file& file, int* error) override {
    open_file* f = find(file);
    if (!f) {
      *error = EBADF;
      return commit_end::not_written;
    }
    open_file made = std::move(*f);
    forget(file);
    on_placed(made.path, made.bytes);
    return commit_end::placed;
  }
  together_report commit_together(std::span<whole_file* const> list) override {
    together_report report;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!find(*list[i])) {
        report.failed = i;
        report.error = EBADF;
        for (whole_file* f : list) forget(*f);
        return report;
      }
    }
    int ignored = 0;
    for (whole_file* f : list) commit(*f, &ignored);
    report.done = true;
    return report;
  }
  void discard(whole_file& file) override { forget(file); }

 protected:
  // 0, or the error that refuses to create `path`.
  virtual int on_create(const char*) { return 0; }
  // A file put in place: kept in `files`.
  virtual void on_placed(const std::string& path, std::vector<uint8_t>& bytes) { files[path] = std::move(bytes); }

 private:
  struct open_file {
    std::string path;
    std::vector<uint8_t> bytes;
  };
  open_file* find(const whole_file& file) {
    auto it = open_.find(file.state);
    return it == open_.end() ? nullptr : &it->second;
  }
  void forget(whole_file& file) {
    auto it = open_.find(file.state);
    if (it == open_.end()) return;
    delete it->first;
    open_.erase(it);
    file.state = nullptr;
  }

  std::map<whole_file_state*, open_file> open_;
};
