#pragma once
#include <cstdio>
#include <string>
#include <utility>

// What a step of putting a picture back gives: success, or why it refuses the
// picture, as one line of English that follows "datvista: FILE: " on
// standard error.
struct put_status {
  std::string reason;  // empty on success

  bool ok() const { return reason.empty(); }

  // A refusal for `why` (not empty).
  static put_status refuse(std::string why) { return put_status{std::move(why)}; }

  // A refusal whose reason is printf's `pattern` with `args` (up to 200
  // characters).
  template <typename... Args>
  static put_status refuse_f(const char* pattern, Args... args) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, args...);
    return put_status{text};
  }
};
