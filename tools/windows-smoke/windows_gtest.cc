// Two trivial tests: GoogleTest links, runs under Wine, and ctest finds and
// runs each test through the emulator.
#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(WindowsSmoke, StringsJoin) { EXPECT_EQ(std::string("BG") + ".DAT", "BG.DAT"); }

TEST(WindowsSmoke, ThreadRuns) {
  int answer = 0;
  std::thread worker([&answer] { answer = 42; });
  worker.join();
  EXPECT_EQ(answer, 42);
}
