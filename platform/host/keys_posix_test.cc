#include "platform/host/keys_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_posix.h"
#include "platform/host/key_codes.h"

#include "pty_stdin.h"
#include "stdin_pipe.h"

namespace {

// Every key that comes within a generous while, then none.
std::vector<int> keys_until_quiet(stdin_keys& from) {
  std::vector<int> keys;
  for (int quiet = 0; quiet < 3 && !from.ended();) {
    int key = from.poll();
    if (key >= 0) {
      keys.push_back(key);
      quiet = 0;
    } else {
      ++quiet;
      from.wait();
    }
  }
  return keys;
}

TEST(KeysFromAPipe, ByteByByteThenTheEnd) {
  stdin_pipe pipe;
  ASSERT_TRUE(pipe.ok());
  stdin_keys keys;
  EXPECT_EQ(keys.source(), key_source::script);
  EXPECT_EQ(keys.poll(), -1);
  EXPECT_FALSE(keys.ended()) << "an open pipe with nothing in it";
  pipe.send("a\x1b[A\xff", 5);
  EXPECT_EQ(keys_until_quiet(keys), (std::vector<int>{'a', key_up, 255}));
  EXPECT_FALSE(keys.ended());
  pipe.send("\x1b", 1);
  pipe.close_writer();
  EXPECT_EQ(keys_until_quiet(keys), std::vector<int>{key_escape}) << "an [ESC] that the end follows";
  EXPECT_EQ(keys.poll(), -1);
  EXPECT_TRUE(keys.ended());
  EXPECT_EQ(keys.source(), key_source::ended);
}

// A sequence sent in parts `gap_ms` apart, as a slow link delivers it.
struct split_case {
  std::vector<std::string> parts;
  int gap_ms;
  std::vector<int> keys;
};

const split_case split_cases[] = {
    {{"\x1b[A"}, 0, {key_up}},
    {{"\x1b", "[A"}, 30, {key_up}},
    {{"\x1b[", "1;5", "C"}, 30, {key_right}},
    {{"\x1bO", "H"}, 30, {key_home}},
    {{"\x1b[6", "~s"}, 30, {key_page_down, 's'}},
    {{"\x1b"}, 0, {key_escape}},
    {{"\x1bx"}, 0, {key_escape, 'x'}},
    // Parts that come too late are keys of their own.
    {{"\x1b", "[A"}, 200, {key_escape, '[', 'A'}},
};

// Sends the parts from a thread of its own, `gap_ms` between them, through `send`.
template <typename Send>
std::vector<int> keys_sent_in_parts(stdin_keys& from, const split_case& c, Send send) {
  std::thread sender([&] {
    for (size_t i = 0; i < c.parts.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.gap_ms));
      send(c.parts[i]);
    }
  });
  std::vector<int> keys = keys_until_quiet(from);
  sender.join();
  return keys;
}

TEST(KeysFromAPipe, SequencesWholeOrSplitWithinTheGap) {
  for (const split_case& c : split_cases) {
    SCOPED_TRACE(c.parts[0].substr(1) + " ... gap " + std::to_string(c.gap_ms));
    stdin_pipe pipe;
    ASSERT_TRUE(pipe.ok());
    stdin_keys keys;
    EXPECT_EQ(keys_sent_in_parts(keys, c, [&](const std::string& part) { pipe.send(part.data(), part.size()); }),
              c.keys);
  }
}

// A run that converts leaves what a pipe or file holds to the script, also
// where it looked at standard input before, and the host's keys alike.
TEST(KeysFromAPipe, NeverReadOnceTheRunConverts) {
  for (bool learnt_first : {false, true}) {
    SCOPED_TRACE(learnt_first ? "learnt first" : "not learnt yet");
    stdin_pipe pipe;
    ASSERT_TRUE(pipe.ok());
    pipe.send("x\x1b", 2);
    posix_host system;
    if (learnt_first) {
      EXPECT_EQ(system.keys_source(), key_source::script);
    }
    system.keys_terminal_only();
    EXPECT_EQ(system.keys_source(), key_source::ended);
    EXPECT_EQ(system.key_poll(), -1);
    EXPECT_TRUE(system.keys_ended()) << "no key will come";
    system.key_wait();  // returns at once
    int waiting = 0;
    ASSERT_EQ(ioctl(STDIN_FILENO, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 2) << "both bytes still in the pipe";
  }
}

// Standard input replaced by `fd` (closed afterwards) for one test; keys
// made after it.
class StdinFrom {
 public:
  explicit StdinFrom(int fd) : saved_(dup(STDIN_FILENO)) {
    if (fd >= 0) {
      dup2(fd, STDIN_FILENO);
      close(fd);
    } else {
      close(STDIN_FILENO);
    }
  }
  ~StdinFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(KeysFromAFile, EveryByteThenTheEnd) {
  // A file of its own, read from its start (no scratch folder, which need
  // not exist yet when the tests run in parallel).
  int keys = memfd_create("keys", 0);
  ASSERT_GE(keys, 0);
  ASSERT_EQ(write(keys, "Sx", 2), 2);
  ASSERT_EQ(lseek(keys, 0, SEEK_SET), 0);
  StdinFrom file(keys);
  stdin_keys from;
  EXPECT_EQ(from.source(), key_source::script);
  EXPECT_EQ(from.poll(), 'S');
  EXPECT_EQ(from.poll(), 'x');
  EXPECT_EQ(from.poll(), -1);
  EXPECT_TRUE(from.ended());
}

TEST(KeysFromNothing, ClosedOrEmptyInputHasEnded) {
  {
    StdinFrom closed(-1);
    stdin_keys keys;
    EXPECT_EQ(keys.source(), key_source::ended);
    EXPECT_EQ(keys.poll(), -1);
    EXPECT_TRUE(keys.ended());
    keys.wait();  // returns at once: nothing to wait for
  }
  {
    StdinFrom empty(open("/dev/null", O_RDONLY));
    stdin_keys keys;
    EXPECT_EQ(keys.poll(), -1);
    EXPECT_TRUE(keys.ended());
  }
}

// A pseudo-terminal on standard input; the test types on its other side.
class KeysFromATerminal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(terminal_.ok()); }
  void type(const std::string& bytes) { ASSERT_TRUE(terminal_.type(bytes)); }
  // Whether the terminal is in the raw mode: no line editing, no echo, signals on.
  bool raw() {
    struct termios now = terminal_.modes();
    EXPECT_TRUE(now.c_lflag & ISIG) << "Ctrl-C must still interrupt";
    return !(now.c_lflag & (ICANON | ECHO));
  }

  pty_stdin terminal_;
  stdin_keys keys_;  // made after the terminal is in place
};

TEST_F(KeysFromATerminal, RawOnFirstUseAndGivenBack) {
  ASSERT_FALSE(raw());
  EXPECT_EQ(keys_.source(), key_source::terminal);
  EXPECT_FALSE(raw()) << "learning what it is changes nothing";
  EXPECT_EQ(keys_.poll(), -1);
  EXPECT_TRUE(raw());
  type("q");
  EXPECT_EQ(keys_until_quiet(keys_), std::vector<int>{'q'}) << "a key without its line end";
  EXPECT_FALSE(keys_.ended());
  keys_.reset();
  EXPECT_FALSE(raw());
}

TEST_F(KeysFromATerminal, SequencesWholeOrSplitWithinTheGap) {
  for (const split_case& c : split_cases) {
    SCOPED_TRACE(c.parts[0].substr(1) + " ... gap " + std::to_string(c.gap_ms));
    keys_.reset();
    EXPECT_EQ(keys_sent_in_parts(keys_, c, [&](const std::string& part) { terminal_.type(part); }), c.keys);
  }
}

TEST_F(KeysFromATerminal, StillReadOnceTheRunConverts) {
  keys_.terminal_only();
  type("\x1b");
  EXPECT_EQ(keys_until_quiet(keys_), std::vector<int>{key_escape});
  EXPECT_TRUE(raw());
}

// A hang-up that sends no SIGHUP (the terminal is not the controlling one):
// poll shows it, and reads give nothing for ever.
TEST_F(KeysFromATerminal, HangUpEndsTheInput) {
  type("k");
  EXPECT_EQ(keys_until_quiet(keys_), std::vector<int>{'k'});
  EXPECT_FALSE(keys_.ended());
  terminal_.hang_up();
  EXPECT_EQ(keys_.poll(), -1);
  EXPECT_TRUE(keys_.ended());
}

// In a child that took the terminal raw, `w` ends it; afterwards the terminal
// must be back as it was.
struct way_out {
  const char* name;
  int signal;  // 0: a normal exit
  bool fault;  // the processor's own fault rather than a raised signal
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
    // Its default action, also where the suite was started with the signal
    // ignored (nohup, a background job), which the program rightly keeps.
    if (w.signal != 0 && !w.fault) signal(w.signal, SIG_DFL);
    stdin_keys keys;
    keys.poll();
    if (w.signal == 0) std::exit(0);
    if (w.fault) {
      alarm(10);  // a fault that kept coming back would end here
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    }
    raise(w.signal);
    _exit(99);  // the signal should have ended the child
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (w.signal == 0) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } else if (w.fault) {
    // Under the sanitizers their own report ends the child instead.
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 99));
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "the fault kept coming back";
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == w.signal) << "status " << status;
  }
  EXPECT_FALSE(raw());
}

const way_out ways_out[] = {
    {"exit", 0, false},         {"SIGINT", SIGINT, false},   {"SIGTERM", SIGTERM, false},
    {"SIGHUP", SIGHUP, false},  {"SIGQUIT", SIGQUIT, false}, {"SIGPIPE", SIGPIPE, false},
    {"SIGALRM", SIGALRM, false}, {"SIGUSR1", SIGUSR1, false}, {"SIGABRT", SIGABRT, false},
    {"SIGRTMIN", SIGRTMIN, false}, {"segmentation_fault", SIGSEGV, true},
};

// These tests need every signal above to end the process. A suite started by
// nohup, or as a background job of a shell, inherits some of them ignored,
// which the program rightly keeps; so they are set back to their default here,
// before any test takes a terminal (the restorers are installed once, on that
// first use, keeping what they find). Handlers are left alone: the sanitizers'
// own come first.
[[maybe_unused]] const bool signals_end_the_process = [] {
  for (const way_out& w : ways_out) {
    struct sigaction now = {};
    if (w.signal != 0 && sigaction(w.signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) {
      signal(w.signal, SIG_DFL);
    }
  }
  return true;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, KeysFromATerminalWayOut, ::testing::ValuesIn(ways_out),
    [](const ::testing::TestParamInfo<way_out>& info) { return std::string(info.param.name); });

// The table above run as `nohup` and a background job of a shell start it:
// with SIGHUP, SIGINT and SIGQUIT ignored from the start.
TEST(KeysFromATerminalWayOutInherited, TableHoldsWithSignalsInheritedAsIgnored) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT}) signal(sig, SIG_IGN);
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    close(output[0]);
    close(output[1]);
    execl("/proc/self/exe", "datvista_tests", "--gtest_filter=Table/KeysFromATerminalWayOut.*",
          "--gtest_shuffle=0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  std::string report;
  char chunk[4096];
  for (ssize_t got; (got = read(output[0], chunk, sizeof chunk)) > 0;) report.append(chunk, got);
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  EXPECT_NE(report.find("TerminalIsGivenBack/SIGHUP"), std::string::npos) << report;
}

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
    stdin_keys keys;
    keys.poll();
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
