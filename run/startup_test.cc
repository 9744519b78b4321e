#include "run/startup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "context/out_name.h"
#include "context/quit.h"
#include "context/settings.h"
#include "context/texts.h"
#include "platform/console.h"
#include "platform/host_exit.h"
#include "platform/pc98/trace.h"
#include "stream/cache_stream.h"
#include "tests/run_state.h"

// The run ends in host_exit; the hook brings it back here with its status.
static std::jmp_buf run_end;
static int end_status = -1;
static void catch_exit(int status) {
  end_status = status;
  std::longjmp(run_end, 1);
}

static std::string caught;
static void catch_bytes(const char* data, size_t size) { caught.append(data, size); }

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run();
    host_exit_hook = catch_exit;
    const char* base = std::getenv("DATVISTA_TEST_TMP");
    std::string root = base ? base : "/tmp";
    mkdir(root.c_str(), 0755);
    tmp_ = root + "/startup_XXXXXX";
    ASSERT_NE(mkdtemp(tmp_.data()), nullptr);
    ASSERT_EQ(mkdir((tmp_ + "/OUT").c_str(), 0755), 0);
  }
  void TearDown() override {
    unsetenv("DATVISTA_SCREEN");
    unsetenv("DATVISTA_MACHINE");
    host_exit_hook = nullptr;
    console_reset();
    std::string command = "rm -rf '" + tmp_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void reset_run() {
    run_state_reset();
    console_set_encoding(console_encoding::utf8);
    console_set_sink(catch_bytes);
    caught.clear();
  }
  // Runs the program on `words` (after its own name); the exit status.
  int run(const std::vector<std::string>& words) {
    std::vector<std::string> storage = {"datvista"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : storage) argv.push_back(word.data());
    argv.push_back(nullptr);
    end_status = -1;
    if (setjmp(run_end) == 0) run_datvista(static_cast<int>(storage.size()), argv.data());
    return end_status;
  }
  std::string tmp_;
};

struct settings_case {
  std::vector<std::string> words;  // "@" stands for the scratch directory
  int status;
  int wait_key, beep_on_wait, convert_only;  // -1: not looked at
  const char* out_dir;                        // "@" as above; null: not looked at
};

TEST_F(StartupTest, OptionAndOutputDirectorySetTheRun) {
  const char* none = "@/none/*.DAT";  // matches nothing: no archive is read
  const settings_case cases[] = {
      {{"-c", none}, 0, 0, 1, 1, ".\\"},
      {{"/C", none}, 0, 0, 1, 1, ".\\"},
      {{"-kb", none}, 0, 0, 1, -1, ".\\"},
      {{"/b", none}, 0, -1, 0, -1, ".\\"},
      {{"-B", none}, 0, -1, 0, -1, ".\\"},
      {{"-c"}, 0, 0, 1, 1, nullptr},
      {{none}, 0, -1, 1, -1, ".\\"},
      {{"-c", none, "@/OUT"}, 0, -1, -1, -1, "@/OUT\\"},
      {{"-c", none, "@/OUT\\"}, 0, -1, -1, -1, "@/OUT\\"},
      {{"-c", none, "@/OUT/"}, 0, -1, -1, -1, "@/OUT\\"},
      {{"-c", none, "@\\OUT", "ignored"}, 0, -1, -1, -1, "@\\OUT\\"},
      {{"-c", none, "A:"}, 0, -1, -1, -1, "A:"},
      {{"-c", none, "A:\\"}, 0, -1, -1, -1, "A:\\"},
      {{"-c", none, "AB:\\"}, 0, -1, -1, -1, "AB:\\"},
      {{"-c", none, "AB:"}, exit_error, -1, -1, -1, nullptr},
      {{"-c", none, "@/MISSING"}, exit_error, -1, -1, -1, nullptr},
      {{"-c", none, ""}, exit_error, -1, -1, -1, nullptr},
      {{"-c", none, "\\"}, exit_error, -1, -1, -1, nullptr},
      {{"-c", none, "/"}, exit_error, -1, -1, -1, nullptr},
      {{"-c", none, "@/OUT\\\\"}, exit_error, -1, -1, -1, nullptr},
      {{}, exit_usage, -1, -1, -1, nullptr},
      {{"-x", none}, exit_usage, -1, -1, -1, nullptr},
      {{"-"}, exit_usage, -1, -1, -1, nullptr},
      {{"/"}, exit_usage, -1, -1, -1, nullptr},
      // The Linux words, whole words only; the rest keep the DOS rules.
      {{"--help"}, exit_normal, 1, 1, 0, nullptr},
      {{"--version"}, exit_normal, 1, 1, 0, nullptr},
      {{"--help", none}, exit_normal, 1, 1, 0, nullptr},
      {{"--version", "-c", none}, exit_normal, 1, 1, 0, nullptr},
      {{"--helpme"}, exit_usage, -1, -1, -1, nullptr},
      {{"--x", none}, exit_usage, -1, -1, -1, nullptr},
      {{"--HELP"}, exit_usage, -1, -1, -1, nullptr},
      {{"--"}, exit_usage, -1, -1, -1, nullptr},
      {{"-help"}, exit_usage, -1, -1, -1, nullptr},
      {{"-version"}, exit_usage, -1, -1, -1, nullptr},
      {{"/help"}, exit_normal, -1, -1, -1, nullptr},  // a path, the pattern
      {{"-c", "--help"}, exit_normal, 0, 1, 1, ".\\"},  // a second word is the pattern
  };
  auto expand = [this](std::string text) {
    if (!text.empty() && text[0] == '@') text = tmp_ + text.substr(1);
    return text;
  };
  for (const settings_case& c : cases) {
    reset_run();
    std::vector<std::string> words;
    std::string label;
    for (const std::string& word : c.words) {
      words.push_back(expand(word));
      label += "[" + word + "] ";
    }
    EXPECT_EQ(run(words), c.status) << label;
    if (c.wait_key >= 0) {
      EXPECT_EQ(wait_key, c.wait_key) << label;
    }
    if (c.beep_on_wait >= 0) {
      EXPECT_EQ(beep_on_wait, c.beep_on_wait) << label;
    }
    if (c.convert_only >= 0) {
      EXPECT_EQ(convert_only, c.convert_only) << label;
    }
    if (c.out_dir) {
      EXPECT_EQ(std::string(out_path), expand(c.out_dir)) << label;
    }
  }
}

TEST_F(StartupTest, EndsWithTheMessageOfItsCase) {
  const std::string banner = std::string(text_banner) + "\n";
  EXPECT_EQ(run({}), exit_usage);
  EXPECT_EQ(caught, banner + text_usage + "\n");
  reset_run();
  EXPECT_EQ(run({"-c"}), exit_normal);
  EXPECT_EQ(caught, banner + "\n");
  reset_run();
  EXPECT_EQ(run({"-c", "*.DAT", tmp_ + "/MISSING"}), exit_error);
  EXPECT_EQ(caught, banner + text_outdir_not_found + "\n");
  reset_run();
  EXPECT_EQ(run({"--help"}), exit_normal);
  EXPECT_EQ(caught, banner + text_usage + "\n");
  reset_run();
  EXPECT_EQ(run({"--version"}), exit_normal);
  EXPECT_EQ(caught.rfind(banner + "datvista ", 0), 0u) << caught;
  EXPECT_EQ(caught.find('\n', banner.size()), caught.size() - 1) << "one line";
}

TEST_F(StartupTest, RefusesOutputDirectoriesTooLongForTheHost) {
  // Just fits: the longest name still fits behind it.
  std::string fits = tmp_ + "/OUT";
  while (fits.size() + 1 + out_name_max + 1 < host_path_max) fits.insert(tmp_.size(), "/");
  EXPECT_EQ(run({"-c", tmp_ + "/none/*.DAT", fits}), exit_normal);
  EXPECT_EQ(std::string(out_path), fits + "\\");

  reset_run();
  std::string too_long = "/" + fits;
  EXPECT_EQ(run({"-c", "*.DAT", too_long}), exit_error);
  EXPECT_EQ(caught, std::string(text_banner) + "\n" + text_path_too_long + "\n");
}

// Only a run that shows pictures touches the machine: the usage text and a
// converter run end before it is looked for.
TEST_F(StartupTest, UsageAndConverterRunsLeaveTheMachineAlone) {
  std::string frames = tmp_ + "/frames";
  ASSERT_EQ(mkdir(frames.c_str(), 0755), 0);
  setenv("DATVISTA_SCREEN", ("frames:" + frames).c_str(), 1);
  setenv("DATVISTA_MACHINE", "pc9821+board", 1);
  const std::string none = tmp_ + "/none/*.DAT";
  struct {
    std::vector<std::string> words;
    int status;
    bool touched;
  } cases[] = {{{}, exit_usage, false},       {{"-x"}, exit_usage, false},
               {{"--help"}, exit_normal, false}, {{"--version"}, exit_normal, false},
               {{"-c", none}, exit_normal, false}, {{"-c"}, exit_normal, false},
               {{none}, exit_normal, true},      {{"-k"}, exit_normal, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "no words" : c.words[0]);
    reset_run();
    trace_keep(true);
    EXPECT_EQ(run(c.words), c.status);
    EXPECT_EQ(trace_size() > 0, c.touched);
    if (c.touched) {
      EXPECT_EQ(trace_entries()[0].call, call_probe_machine);
      EXPECT_EQ(trace_entries()[trace_size() - 2].call, call_board_close) << "restored";
    }
  }
}
