#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "output/emit.h"
#include "platform/console.h"
#include "platform/ml_keys_test_util.h"
#include "run/settings.h"
#include "test_support.h"

namespace {

using test_support::capture_console;
using test_support::console_text;
using test_support::console_to_stderr;

// Keys come through a pipe on standard input; settings as in viewer mode.
class KeyPause : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_reset();
    console_reset();
    console_text.clear();
    console_set_sink(capture_console);
    ASSERT_TRUE(keys_.ok());
  }
  void TearDown() override {
    console_reset();
    settings_reset();
  }

  // key_pause's answer when `typed_ahead` was typed before it and `key` once
  // its wait had begun.
  int answer(const std::string& typed_ahead, char key) {
    keys_reset();
    keys_.send(typed_ahead.data(), typed_ahead.size());
    int result = -1;
    std::thread pause([&] { result = key_pause(); });
    EXPECT_TRUE(wait_until_key_wait_begins());
    keys_.send(key);
    pause.join();
    return result;
  }

  stdin_pipe keys_;
};

TEST_F(KeyPause, SAndLowerSAskForASaveOtherKeysGoOn) {
  struct {
    char key;
    int result;
  } cases[] = {{'S', 1}, {'s', 1}, {'x', 0}, {'\r', 0}, {'\0', 0}, {'5', 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    console_text.clear();
    EXPECT_EQ(answer("", c.key), c.result);
    EXPECT_EQ(console_text, "\a") << "the bell before the wait";
  }
}

TEST_F(KeyPause, WithoutTheBellStillWaits) {
  beep_on_wait = 0;
  EXPECT_EQ(answer("", 's'), 1);
  EXPECT_EQ(console_text, "");
}

TEST_F(KeyPause, KeysTypedBeforeTheWaitAreNotTheAnswer) {
  struct {
    const char* typed_ahead;
    char key;
    int result;
  } cases[] = {{"S", 'n', 0}, {"xS", 'n', 0}, {"xsS", 'n', 0}, {"x\x1b", 'S', 1}, {"n", 's', 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed_ahead);
    EXPECT_EQ(answer(c.typed_ahead, c.key), c.result);
  }
}

TEST_F(KeyPause, WithoutWaitKeyNeverWaitsNorSaves) {
  wait_key = 0;
  for (const char* typed_ahead : {"", "S", "s", "xy"}) {
    SCOPED_TRACE(typed_ahead);
    keys_reset();
    keys_.send(typed_ahead, std::strlen(typed_ahead));
    EXPECT_EQ(key_pause(), 0);
    EXPECT_EQ(key_waits_entered(), 0u);
  }
  EXPECT_EQ(console_text, "") << "no bell";
}

using KeyPauseDeathTest = KeyPause;

TEST_F(KeyPauseDeathTest, EscapeEndsTheRunWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* aborted = "\n中断します.\n";
  // [ESC] typed ahead, as the first key: obeyed with and without waiting.
  for (int wait : {1, 0}) {
    EXPECT_EXIT(
        {
          console_set_sink(console_to_stderr);
          wait_key = static_cast<int16_t>(wait);
          keys_.send("\x1bS", 2);
          key_pause();
        },
        ::testing::ExitedWithCode(0), aborted);
  }
  // [ESC] as the answer to the wait.
  EXPECT_EXIT(
      {
        console_set_sink(console_to_stderr);
        std::thread answer([&] {
          if (wait_until_key_wait_begins()) keys_.send('\x1b');
        });
        answer.detach();
        key_pause();
      },
      ::testing::ExitedWithCode(0), aborted);
  // The end of input while waiting: no key will ever come.
  EXPECT_EXIT(
      {
        console_set_sink(console_to_stderr);
        keys_.send("S", 1);
        keys_.close_writer();
        key_pause();
      },
      ::testing::ExitedWithCode(0), aborted);
}

}  // namespace
