#pragma once
// A limit on the size of the files the test process writes (RLIMIT_FSIZE),
// as a full disk meets a writer: with SIGXFSZ ignored, a write past it fails
// with EFBIG. The earlier limit and the signal's default come back when the
// object goes.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
    struct rlimit limit = before_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, SIG_DFL);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;

 private:
  struct rlimit before_ = {};
};
