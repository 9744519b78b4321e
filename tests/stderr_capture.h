#pragma once
// Standard error caught in a file for one test. With the console's sink
// writing to standard error too (console_to_stderr), the console and the
// lines told on standard error come out in the order the program wrote them.

#include <unistd.h>

#include <cstdio>
#include <string>

class stderr_capture {
 public:
  stderr_capture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    if (!file_) return;
    saved_ = dup(STDERR_FILENO);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~stderr_capture() {
    give_back();
    if (file_) std::fclose(file_);
  }
  stderr_capture(const stderr_capture&) = delete;
  stderr_capture& operator=(const stderr_capture&) = delete;

  // What was written, standard error given back first.
  std::string text() {
    give_back();
    std::string all;
    if (!file_) return all;
    std::rewind(file_);
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) all.append(chunk, got);
    return all;
  }

 private:
  void give_back() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  FILE* file_ = nullptr;
  int saved_ = -1;
};
