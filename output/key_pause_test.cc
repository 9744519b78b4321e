#include "output/key_pause.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "context/settings.h"
#include "platform/console.h"
#include "platform/host_exit.h"
#include "platform/present/presenter.h"
#include "pty_stdin.h"
#include "scripted_keys.h"
#include "test_support.h"
#include "tests/run_state.h"

namespace {

using test_support::capture_console;
using test_support::console_text;
using test_support::console_to_stderr;

// Settings as in viewer mode; keys from a script.
class KeyPause : public ::testing::Test {
 protected:
  void SetUp() override {
    run_state_reset();
    console_text.clear();
    console_set_sink(capture_console);
  }
  void TearDown() override { run_state_reset(); }

  // key_pause's answer when `typed_ahead` was typed before it and `key`
  // answered its wait.
  int answer(const std::string& typed_ahead, char key) {
    scripted_keys::play(typed_ahead, std::string(1, key));
    return key_pause();
  }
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
    EXPECT_EQ(scripted_keys::state.waits, 1);
    EXPECT_EQ(scripted_keys::state.shows, 1) << "the screen shown once, at the wait";
  }
}

TEST_F(KeyPause, WithoutTheBellStillWaits) {
  beep_on_wait = 0;
  EXPECT_EQ(answer("", 's'), 1);
  EXPECT_EQ(console_text, "");
  EXPECT_EQ(scripted_keys::state.waits, 1);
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
  for (int convert : {0, 1}) {
    for (const char* typed_ahead : {"", "S", "s", "xy"}) {
      SCOPED_TRACE(std::string(typed_ahead) + " convert_only " + std::to_string(convert));
      convert_only = static_cast<int16_t>(convert);
      scripted_keys::play(typed_ahead, "");
      EXPECT_EQ(key_pause(), 0);
      EXPECT_EQ(scripted_keys::state.waits, 0);
      // A viewer run that does not wait still shows the picture; a converter run shows nothing.
      EXPECT_EQ(scripted_keys::state.shows, convert ? 0 : 1);
    }
  }
  EXPECT_EQ(console_text, "") << "no bell";
}

using KeyPauseDeathTest = KeyPause;

TEST_F(KeyPauseDeathTest, EscapeOrTheEndOfInputEndsTheRunWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* aborted = "\n中断します.\n";
  struct {
    const char* what;
    int wait;
    const char* typed_ahead;
    const char* answers;
  } cases[] = {
      {"[ESC] typed ahead, waiting", 1, "\x1bS", "n"},
      {"[ESC] typed ahead, not waiting", 0, "\x1bS", ""},
      {"[ESC] as the answer", 1, "", "\x1b"},
      {"input ends while waiting", 1, "S", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          console_set_sink(console_to_stderr);
          wait_key = static_cast<int16_t>(c.wait);
          scripted_keys::play(c.typed_ahead, c.answers);
          key_pause();
        },
        ::testing::ExitedWithCode(0), aborted);
  }
}

// A presenter that cannot go on ends the run as an error does: its reason on
// standard error, the console line closed (a frame that cannot be written
// with the cannot-write message), status 1; whether the pause waits or not.
TEST_F(KeyPauseDeathTest, AScreenThatFailsEndsTheRunAsAnError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct {
    const char* what;
    int wait;
    void (*fail)();
    const char* said;
  } cases[] = {
      {"display lost at the wait", 1,
       [] { presenter_fail(presenter_fault::display_lost, "DISPLAY", "the display was lost"); },
       "datvista: DISPLAY: the display was lost\n\n$"},
      {"frame not written, not waiting", 0,
       [] { presenter_fail(presenter_fault::frame_not_written, "f/000002.png", "No space left on device"); },
       "datvista: f/000002.png: No space left on device\n\nﾌｧｲﾙが書けません.\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          console_set_sink(console_to_stderr);
          wait_key = static_cast<int16_t>(c.wait);
          scripted_keys::play("", "x");
          scripted_keys::state.on_show = c.fail;
          key_pause();
        },
        ::testing::ExitedWithCode(1), c.said);
  }
}

// A wait on a terminal that hangs up without a SIGHUP reaching the program:
// the wait ends as [ESC] would, and does not spin while it lasts.
int child_console = -1;
void console_to_child_pipe(const char* data, size_t size) {
  if (write(child_console, data, size) != static_cast<ssize_t>(size)) _exit(97);
}
[[noreturn]] void exit_at_once(int status) { _exit(status); }

TEST(KeyPauseOnATerminal, HangUpEndsTheWaitLikeEscape) {
  pty_stdin terminal;
  ASSERT_TRUE(terminal.ok());
  int console[2];
  ASSERT_EQ(pipe(console), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A wait that spun at full load would be stopped here.
    struct rlimit cpu = {2, 2};
    setrlimit(RLIMIT_CPU, &cpu);
    terminal.forget_typing_side();
    close(console[0]);
    run_state_reset();
    child_console = console[1];
    console_set_sink(console_to_child_pipe);
    host_exit_hook = exit_at_once;
    key_pause();
    _exit(99);  // a wait that ended without ending the run
  }
  close(console[1]);
  usleep(200 * 1000);  // the child is in its wait by now
  terminal.hang_up();
  std::string said;
  char chunk[64];
  for (ssize_t got; (got = read(console[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<size_t>(got));
  close(console[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(said, "\a\n中断します.\n");
}

}  // namespace
