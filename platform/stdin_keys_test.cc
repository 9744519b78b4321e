#include "platform/stdin_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "stdin_pipe.h"

namespace {

// Every key that comes within a generous while, then none.
std::vector<int> keys_until_quiet() {
  std::vector<int> keys;
  for (int quiet = 0; quiet < 3 && !stdin_input_ended();) {
    int key = stdin_key_poll();
    if (key >= 0) {
      keys.push_back(key);
      quiet = 0;
    } else {
      ++quiet;
      stdin_wait_for_input();
    }
  }
  return keys;
}

TEST(KeysFromAPipe, ByteByByteWithoutSequencesThenTheEnd) {
  stdin_pipe keys;
  ASSERT_TRUE(keys.ok());
  EXPECT_EQ(stdin_key_poll(), -1);
  EXPECT_FALSE(stdin_input_ended()) << "an open pipe with nothing in it";
  keys.send("a\x1b[A\xff", 5);
  EXPECT_EQ(keys_until_quiet(), (std::vector<int>{'a', 27, '[', 'A', 255}));
  EXPECT_FALSE(stdin_input_ended());
  keys.close_writer();
  EXPECT_EQ(stdin_key_poll(), -1);
  EXPECT_TRUE(stdin_input_ended());
}

// Standard input replaced by `fd` (closed afterwards) for one test.
class StdinFrom {
 public:
  explicit StdinFrom(int fd) : saved_(dup(STDIN_FILENO)) {
    if (fd >= 0) {
      dup2(fd, STDIN_FILENO);
      close(fd);
    } else {
      close(STDIN_FILENO);
    }
    stdin_keys_reset();
  }
  ~StdinFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    stdin_keys_reset();
  }

 private:
  int saved_;
};

TEST(KeysFromAFile, EveryByteThenTheEnd) {
  const char* tmp = std::getenv("DATVISTA_TEST_TMP");
  std::string path = std::string(tmp ? tmp : "/tmp") + "/keys.txt";
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fputs("Sx", out);
  std::fclose(out);
  StdinFrom file(open(path.c_str(), O_RDONLY));
  EXPECT_EQ(stdin_key_poll(), 'S');
  EXPECT_EQ(stdin_key_poll(), 'x');
  EXPECT_EQ(stdin_key_poll(), -1);
  EXPECT_TRUE(stdin_input_ended());
}

TEST(KeysFromNothing, ClosedOrEmptyInputHasEnded) {
  {
    StdinFrom closed(-1);
    EXPECT_EQ(stdin_key_poll(), -1);
    EXPECT_TRUE(stdin_input_ended());
    stdin_wait_for_input();  // returns at once: nothing to wait for
  }
  {
    StdinFrom empty(open("/dev/null", O_RDONLY));
    EXPECT_EQ(stdin_key_poll(), -1);
    EXPECT_TRUE(stdin_input_ended());
  }
}

// A pseudo-terminal on standard input; the test types on its other side.
class KeysFromATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_, 0);
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(terminal_, STDIN_FILENO);
    stdin_keys_reset();
  }
  void TearDown() override {
    stdin_keys_reset();
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    close(terminal_);
    close(master_);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Whether the terminal is in the raw mode: no line editing, no echo, signals on.
  bool raw() {
    struct termios now;
    tcgetattr(terminal_, &now);
    EXPECT_TRUE(now.c_lflag & ISIG) << "Ctrl-C must still interrupt";
    return !(now.c_lflag & (ICANON | ECHO));
  }

  int master_ = -1;
  int terminal_ = -1;
  int saved_stdin_ = -1;
};

TEST_F(KeysFromATerminal, RawOnFirstUseAndGivenBack) {
  ASSERT_FALSE(raw());
  EXPECT_EQ(stdin_key_poll(), -1);
  EXPECT_TRUE(raw());
  type("q");
  EXPECT_EQ(keys_until_quiet(), std::vector<int>{'q'}) << "a key without its line end";
  EXPECT_FALSE(stdin_input_ended());
  stdin_keys_reset();
  EXPECT_FALSE(raw());
}

TEST_F(KeysFromATerminal, SpecialKeySequencesAreOneKeyOtherThanEscape) {
  struct {
    const char* typed;
    std::vector<int> keys;
  } cases[] = {
      {"\x1b[A", {0}},                // arrow up
      {"\x1bOP", {0}},                // F1
      {"\x1b[15~", {0}},              // F5
      {"\x1b[1;5C", {0}},             // Ctrl + arrow right
      {"\x1b[Bs", {0, 's'}},          // a key right behind a sequence
      {"\x1b", {27}},                 // a lone [ESC]
      {"\x1bx", {27, 'x'}},           // [ESC] and then another key at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + 1);
    stdin_keys_reset();
    type(c.typed);
    EXPECT_EQ(keys_until_quiet(), c.keys);
  }
}

// In a child that took the terminal raw, `leave` ends it; afterwards the
// terminal must be back as it was.
struct way_out {
  const char* name;
  int signal;  // 0: a normal exit
};
void PrintTo(const way_out& w, std::ostream* os) { *os << w.name; }

class KeysFromATerminalWayOut : public KeysFromATerminal, public ::testing::WithParamInterface<way_out> {};

TEST_P(KeysFromATerminalWayOut, TerminalIsGivenBack) {
  const way_out& w = GetParam();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    stdin_keys_reset();
    stdin_key_poll();
    if (w.signal == 0) std::exit(0);
    raise(w.signal);
    _exit(99);  // the signal should have ended the child
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (w.signal == 0) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == w.signal) << "status " << status;
  }
  EXPECT_FALSE(raw());
}

INSTANTIATE_TEST_SUITE_P(Table, KeysFromATerminalWayOut,
                         ::testing::Values(way_out{"exit", 0}, way_out{"SIGINT", SIGINT},
                                           way_out{"SIGTERM", SIGTERM}, way_out{"SIGHUP", SIGHUP},
                                           way_out{"SIGQUIT", SIGQUIT}),
                         [](const ::testing::TestParamInfo<way_out>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(KeysFromATerminal, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  int resumed[2];
  int finish[2];
  ASSERT_EQ(pipe(resumed), 0);
  ASSERT_EQ(pipe(finish), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own, so that the stop is not discarded as for
    // an orphaned group.
    setpgid(0, 0);
    stdin_keys_reset();
    stdin_key_poll();
    raise(SIGTSTP);
    char byte = 'r';
    if (write(resumed[1], &byte, 1) != 1) _exit(98);
    if (read(finish[0], &byte, 1) != 1) _exit(97);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_FALSE(raw()) << "while stopped";
  kill(child, SIGCONT);
  char byte = 0;
  EXPECT_EQ(read(resumed[0], &byte, 1), 1);
  EXPECT_TRUE(raw()) << "after continuing";
  EXPECT_EQ(write(finish[1], "x", 1), 1);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(raw()) << "after the exit";
  for (int fd : {resumed[0], resumed[1], finish[0], finish[1]}) close(fd);
}

}  // namespace
