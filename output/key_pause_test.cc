#include "output/key_pause.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "context/texts.h"
#include "platform/host/console.h"
#include "platform/host/key_codes.h"
#include "platform/present/presenter.h"
#include "platform/trace_file.h"
#include "pty_stdin.h"
#include "scripted_keys.h"
#include "test_support.h"
#include "tests/run_state.h"

namespace {

using test_support::capture_console;
using test_support::console_text;

// Settings as in viewer mode; keys from a script.
class KeyPause : public ::testing::Test {
 protected:
  void SetUp() override {
    run_state_reset();
    ctx_.io = test_services();
    console_text.clear();
    catch_console(capture_console);
  }
  void TearDown() override { run_state_reset(); }

  // key_pause's answer, waiting, when `typed_ahead` was typed before it and
  // `key` answered its wait.
  pause_answer answer(const std::string& typed_ahead, char key) {
    scripted_keys::play(&ctx_, typed_ahead, std::string(1, key));
    return key_pause(&ctx_, true);
  }
  run_context ctx_;
};

TEST_F(KeyPause, EachKeyGivesItsAnswer) {
  using a = pause_answer;
  const struct {
    int key;
    pause_answer result;
  } cases[] = {
      {'S', a::save},           {'s', a::save},           {'x', a::next},         {'\r', a::next},
      {' ', a::next},           {'\0', a::next},          {'n', a::next},         {key_special, a::next},
      {key_right, a::next},     {key_down, a::next},      {key_left, a::previous}, {key_up, a::previous},
      {key_backspace, a::previous}, {key_delete_char, a::previous}, {'p', a::previous}, {'P', a::previous},
      {key_home, a::first},     {'g', a::first},          {key_end, a::last},     {'G', a::last},
      {key_page_down, a::next_archive}, {key_page_up, a::archive_start}, {'q', a::stop}, {'Q', a::stop},
      {key_escape, a::stop},
  };
  std::snprintf(ctx_.caption.picture, sizeof ctx_.caption.picture, "BG0a.bmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    console_text.clear();
    scripted_keys::play_codes(&ctx_, {}, {c.key});
    EXPECT_EQ(key_pause(&ctx_, true), c.result);
    EXPECT_EQ(console_text, "\a") << "the bell before the wait";
    EXPECT_EQ(scripted_keys::state.waits, 1);
    EXPECT_EQ(scripted_keys::state.shows, 1) << "the screen shown once, at the wait";
    EXPECT_STREQ(scripted_keys::state.caption.picture, "BG0a.bmp") << "shown at the run's place";
  }
}

// Digits at a wait make a count: g, G or Enter after it go to that picture;
// any other key forgets it. The whole count is one wait: one bell, the
// screen shown once.
TEST_F(KeyPause, ACountThenGOrEnterGoesToThatPicture) {
  using a = pause_answer;
  const struct {
    const char* keys;
    pause_answer result;
    int picture;  // for go_to
  } cases[] = {
      {"12g", a::go_to, 12},       {"7G", a::go_to, 7},          {"3\r", a::go_to, 3},  {"05\n", a::go_to, 5},
      {"0g", a::go_to, 0},         {"1234567890123g", a::go_to, most_count},
      {"3x", a::next, 0},          {"3S", a::save, 0},           {"42p", a::previous, 0},
      {"2\x1b", a::stop, 0},       {"9", a::stop, 0},  // the input ends within the count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    console_text.clear();
    scripted_keys::play(&ctx_, "", c.keys);
    int picture = 0;
    EXPECT_EQ(key_pause(&ctx_, true, &picture), c.result);
    EXPECT_EQ(picture, c.picture);
    EXPECT_EQ(console_text, "\a");
    EXPECT_EQ(scripted_keys::state.shows, 1);
  }
}

// A pipe or file is a script: the key after a picture is the answer of its
// wait, shown first, and the pause after a save takes none; a terminal's or
// window's keys typed meanwhile are dropped (above).
TEST_F(KeyPause, FromAPipeEveryKeyAnswersAWaitInOrder) {
  scripted_keys::play_pipe(&ctx_, "xS\x1b");
  EXPECT_EQ(key_pause(&ctx_, true), pause_answer::next);
  EXPECT_EQ(key_pause(&ctx_, true), pause_answer::save);
  EXPECT_EQ(save_pause(&ctx_), pause_answer::next) << "the save's pause leaves the next key";
  EXPECT_EQ(scripted_keys::state.shows, 3);
  EXPECT_EQ(key_pause(&ctx_, true), pause_answer::stop);
  EXPECT_EQ(scripted_keys::state.shows, 4) << "[ESC] answers a wait whose screen was shown";
  EXPECT_EQ(console_text, "\a\a\a");

  // A person's keys: the one typed during the save is looked at for a stop.
  scripted_keys::play(&ctx_, "\x1b", "");
  EXPECT_EQ(save_pause(&ctx_), pause_answer::stop);
  scripted_keys::play(&ctx_, "n", "");
  EXPECT_EQ(save_pause(&ctx_), pause_answer::next);
  EXPECT_TRUE(scripted_keys::state.waiting.empty()) << "taken";
}

// Typed while the picture was drawn, [q] stops a viewer run as [ESC] does;
// a converter run is stopped by [ESC] alone.
TEST_F(KeyPause, QTypedAheadStopsAViewerRunOnly) {
  for (bool convert : {false, true}) {
    SCOPED_TRACE(convert ? "converter" : "viewer");
    ctx_.settings.convert_only = convert;
    scripted_keys::play(&ctx_, "q", "n");
    EXPECT_EQ(key_pause(&ctx_, false), convert ? pause_answer::next : pause_answer::stop);
  }
}

TEST_F(KeyPause, WithoutTheBellStillWaits) {
  ctx_.settings.beep_on_wait = false;
  EXPECT_EQ(answer("", 's'), pause_answer::save);
  EXPECT_EQ(console_text, "");
  EXPECT_EQ(scripted_keys::state.waits, 1);
}

TEST_F(KeyPause, KeysTypedBeforeTheWaitAreNotTheAnswer) {
  struct {
    const char* typed_ahead;
    char key;
    pause_answer result;
  } cases[] = {{"S", 'n', pause_answer::next},
               {"xS", 'n', pause_answer::next},
               {"xsS", 'n', pause_answer::next},
               {"x\x1b", 'S', pause_answer::save},
               {"n", 's', pause_answer::save}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed_ahead);
    EXPECT_EQ(answer(c.typed_ahead, c.key), c.result);
  }
}

TEST_F(KeyPause, WithoutWaitingNeverWaitsNorSaves) {
  for (bool convert : {false, true}) {
    for (const char* typed_ahead : {"", "S", "s", "xy"}) {
      SCOPED_TRACE(std::string(typed_ahead) + " convert_only " + std::to_string(convert));
      ctx_.settings.convert_only = convert;
      scripted_keys::play(&ctx_, typed_ahead, "");
      EXPECT_EQ(key_pause(&ctx_, false), pause_answer::next);
      EXPECT_EQ(scripted_keys::state.waits, 0);
      // A viewer run that does not wait still shows the picture; a converter run shows nothing.
      EXPECT_EQ(scripted_keys::state.shows, convert ? 0 : 1);
    }
  }
  EXPECT_EQ(console_text, "") << "no bell";
}

// The run's end prints the stop's message (run/quit.cc); the pause only
// answers, after the bell where it waited.
TEST_F(KeyPause, EscapeOrTheEndOfInputStopsTheRun) {
  struct {
    const char* what;
    bool wait;
    const char* typed_ahead;
    const char* answers;
    const char* printed;
  } cases[] = {
      {"[ESC] typed ahead, waiting", true, "\x1bS", "n", ""},
      {"[ESC] typed ahead, not waiting", false, "\x1bS", "", ""},
      {"[ESC] as the answer", true, "", "\x1b", "\a"},
      {"input ends while waiting", true, "S", "", "\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    console_text.clear();
    scripted_keys::play(&ctx_, c.typed_ahead, c.answers);
    EXPECT_EQ(key_pause(&ctx_, c.wait), pause_answer::stop);
    EXPECT_EQ(console_text, c.printed);
    EXPECT_EQ(ctx_.error.message, nullptr) << "no error";
    EXPECT_FALSE(ctx_.error.told);
  }
}

// A presenter that cannot go on fails the run as an error does: its reason
// for standard error, and a frame that cannot be written with the
// cannot-write message; whether it fails before the pause, as it shows the
// screen at the wait, or shows it without waiting.
void lose_display() {
  scripted_keys::state.failure = {presenter_fault::display_lost, "DISPLAY", "the display was lost"};
}
void fail_frame() {
  scripted_keys::state.failure = {presenter_fault::frame_not_written, "f/000002.png", "No space left on device"};
}

TEST_F(KeyPause, AScreenThatFailsFailsTheRun) {
  struct {
    const char* what;
    bool wait;
    bool at_show;  // else failed before the pause
    void (*fail)();
    const char* message;
    const char* file;
    const char* reason;
  } cases[] = {
      {"display lost at the wait", true, true, lose_display, nullptr, "DISPLAY", "the display was lost"},
      {"display lost before the pause", true, false, lose_display, nullptr, "DISPLAY", "the display was lost"},
      {"frame not written, not waiting", false, true, fail_frame, text_cannot_write, "f/000002.png",
       "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ctx_ = run_context{};
    ctx_.io = test_services();
    scripted_keys::play(&ctx_, "", "x");
    if (c.at_show) {
      scripted_keys::state.on_show = c.fail;
    } else {
      c.fail();
    }
    EXPECT_EQ(key_pause(&ctx_, c.wait), pause_answer::fail);
    EXPECT_EQ(scripted_keys::state.shows, c.at_show ? 1 : 0);
    EXPECT_EQ(ctx_.error.message, c.message);
    EXPECT_EQ(ctx_.error.status, exit_error);
    EXPECT_TRUE(ctx_.error.told);
    EXPECT_STREQ(ctx_.error.what, c.file);
    EXPECT_STREQ(ctx_.error.reason, c.reason);
  }
}

// A trace whose write failed ends the run as an error does, at the pause
// before anything is shown or read, whether it waits or not; the run's end
// tells it once.
class failed_trace final : public trace_file {
 public:
  bool written(std::string* what, std::string* reason) override {
    *what = "DATVISTA_TRACE=run.trace";
    *reason = "No space left on device";
    return false;
  }
  bool finish(bool) override { return false; }
};

TEST_F(KeyPause, ATraceThatCannotBeWrittenFailsTheRun) {
  failed_trace trace;
  for (bool wait : {true, false}) {
    SCOPED_TRACE(wait ? "waiting" : "not waiting");
    ctx_ = run_context{};
    ctx_.io = test_services();
    ctx_.io.trace = &trace;
    scripted_keys::play(&ctx_, "", "x");
    EXPECT_EQ(key_pause(&ctx_, wait), pause_answer::fail);
    EXPECT_EQ(scripted_keys::state.shows, 0);
    EXPECT_EQ(scripted_keys::state.waits, 0);
    EXPECT_EQ(ctx_.error.message, nullptr);
    EXPECT_TRUE(ctx_.error.told);
    EXPECT_TRUE(ctx_.error.trace) << "the trace's own line is the run's";
    EXPECT_STREQ(ctx_.error.what, "DATVISTA_TRACE=run.trace");
    EXPECT_STREQ(ctx_.error.reason, "No space left on device");
  }
}

// A wait on a terminal that hangs up without a SIGHUP reaching the program:
// the wait ends as [ESC] would, and does not spin while it lasts.
int child_console = -1;
void console_to_child_pipe(const char* data, size_t size) {
  if (write(child_console, data, size) != static_cast<ssize_t>(size)) _exit(97);
}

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
    catch_console(console_to_child_pipe);
    run_context ctx;
    ctx.io = test_services();
    const pause_answer answer = key_pause(&ctx, true);
    ctx.io.out->flush();
    _exit(answer == pause_answer::stop ? 0 : 99);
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
  EXPECT_EQ(said, "\a");
}

}  // namespace
