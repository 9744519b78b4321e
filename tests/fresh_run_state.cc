// Every test starts from a fresh run state, whatever ran before it (the tests
// are also run shuffled): the settings, buffers, stream, console, keys,
// presenter and emulated machine as a new process has them. And every skip
// says why: one that does not fails the run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/run_state.h"

namespace {

class fresh_run_state : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { run_state_reset(); }
};

class stated_skips : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override { current = &test; }
  // (UnitTest's own state is locked while a result is added.)
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (result.skipped() && std::strspn(result.message(), " \t\n") == std::strlen(result.message())) {
      std::fprintf(stderr, "%s:%d: %s.%s skipped without a stated reason\n", result.file_name(),
                   result.line_number(), current ? current->test_suite_name() : "?", current ? current->name() : "?");
      unstated = true;
    }
  }
  // The run's result is settled by now: it can only be overruled.
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    if (!unstated) return;
    std::fflush(nullptr);
    std::_Exit(1);
  }
  const ::testing::TestInfo* current = nullptr;
  bool unstated = false;
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_run_state);
  ::testing::UnitTest::GetInstance()->listeners().Append(new stated_skips);
  return true;
}();

}  // namespace
