// Every test starts from a fresh run state, whatever ran before it (the tests
// are also run shuffled): the settings, buffers, stream, console, keys,
// presenter and emulated machine as a new process has them.

#include <gtest/gtest.h>

#include "tests/run_state.h"

namespace {

class fresh_run_state : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { run_state_reset(); }
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_run_state);
  return true;
}();

}  // namespace
