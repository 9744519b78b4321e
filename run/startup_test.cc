#include "run/startup.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "context/out_name.h"
#include "context/run_error.h"
#include "context/texts.h"
#include "platform/host/console.h"
#include "platform/pc98/trace.h"
#include "stderr_capture.h"
#include "stdin_pipe.h"
#include "stream/cache_stream.h"
#include "tests/run_state.h"
#include "tools/gen/generator.h"

static std::string caught;
static void catch_bytes(const char* data, size_t size) { caught.append(data, size); }

// A scratch folder, which is also the current one (the default output
// folder), with an output folder OUT and one archive, in/CONFIG.DAT.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run();
    const char* base = std::getenv("DATVISTA_TEST_TMP");
    std::string root = base ? base : "/tmp";
    mkdir(root.c_str(), 0755);
    tmp_ = root + "/startup_XXXXXX";
    ASSERT_NE(mkdtemp(tmp_.data()), nullptr);
    ASSERT_EQ(mkdir((tmp_ + "/OUT").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp_ + "/in").c_str(), 0755), 0);
    gen_archive config;
    ASSERT_TRUE(gen_build_archive("CONFIG", gen_default_seed, config));
    std::ofstream(tmp_ + "/in/CONFIG.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(config.bytes.data()), static_cast<std::streamsize>(config.bytes.size()));
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(tmp_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(cwd_), 0);
    unsetenv("DATVISTA_SCREEN");
    unsetenv("DATVISTA_MACHINE");
    catch_console(nullptr);
    std::filesystem::remove_all(tmp_);
  }
  void reset_run() {
    run_state_reset();
    catch_console(catch_bytes);
    caught.clear();
  }
  // Runs the program on `words` (after its own name) on the test's host and
  // console; the exit status.
  int run(const std::vector<std::string>& words) {
    std::vector<std::string> storage = {"datvista"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : storage) argv.push_back(word.data());
    argv.push_back(nullptr);
    return run_on(test_io().system, test_io().out, static_cast<int>(storage.size()), argv.data());
  }
  // "@" at the start of `text` stands for the scratch folder.
  std::string expand(std::string text) const {
    if (!text.empty() && text[0] == '@') text = tmp_ + text.substr(1);
    return text;
  }
  std::string shorten(std::string text) const {
    for (size_t at; (at = text.find(tmp_)) != std::string::npos;) text.replace(at, tmp_.size(), "@");
    return text;
  }

  // What a run on `words` did with in/CONFIG.DAT, where a viewer run shows
  // frames and standard input has ended: "shown" (a frame was written),
  // "bell", "waited" (the wait found the input ended and stopped the run),
  // "saved FILE" and "told LINE" (standard error), in that order, "@" for
  // the scratch folder.
  std::string observe(const std::vector<std::string>& words) {
    const std::string frames = tmp_ + "/frames";
    std::filesystem::remove_all(frames);
    std::filesystem::create_directory(frames);
    setenv("DATVISTA_SCREEN", ("frames:" + frames).c_str(), 1);
    reset_run();
    std::string told;
    {
      stdin_pipe input;
      input.close_writer();
      stderr_capture errors;
      run(words);
      told = errors.text();
    }
    unsetenv("DATVISTA_SCREEN");
    std::vector<std::string> seen;
    std::ifstream list(frames + "/frames.tsv");
    std::string line;
    if (std::getline(list, line)) seen.push_back("shown");
    if (caught.find('\a') != std::string::npos) seen.push_back("bell");
    if (caught.find(text_aborted) != std::string::npos) seen.push_back("waited");
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp_)) {
      if (e.path().filename() != "CONFIG.bmp") continue;
      seen.push_back("saved " + shorten(e.path().string()));
      std::filesystem::remove(e.path());
    }
    if (!told.empty()) seen.push_back("told " + shorten(told.substr(0, told.size() - 1)));
    std::string all;
    for (const std::string& s : seen) all += (all.empty() ? "" : ", ") + s;
    return all;
  }
  std::string tmp_;
  char cwd_[4096] = {};
};

struct settings_case {
  std::vector<std::string> words;  // "@" stands for the scratch folder, "%" for the pattern
  int status;                      // the pattern matching nothing
  const char* seen;                // the pattern matching in/CONFIG.DAT (see observe); null: not looked at
};

TEST_F(StartupTest, OptionAndOutputDirectorySetTheRun) {
  const char* converted = "saved @/CONFIG.bmp";
  const char* into_out = "saved @/OUT/CONFIG.bmp";
  const settings_case cases[] = {
      {{"-c", "%"}, 0, converted},
      {{"/C", "%"}, 0, converted},
      {{"-kb", "%"}, 0, "shown"},  // only the second character counts: -k
      {{"/b", "%"}, 0, "shown, waited"},
      {{"-B", "%"}, 0, "shown, waited"},
      {{"-c"}, 0, nullptr},
      {{"%"}, 0, "shown, bell, waited"},
      {{"-c", "%", "@/OUT"}, 0, into_out},
      {{"-c", "%", "@/OUT\\"}, 0, into_out},
      {{"-c", "%", "@/OUT/"}, 0, into_out},
      // More words than fit are refused before anything is read.
      {{"-c", "%", "@\\OUT", "more"}, exit_usage, "told datvista: 3 names given; quote the pattern: '@/in/*.DAT'"},
      {{"%", "@/OUT", "-c"}, exit_usage, "told datvista: the option comes first: datvista -c @/in/CONFIG.DAT @/OUT"},
      {{"-c", "-k", "%"}, exit_usage, "told datvista: -c -k: one option at most"},
      // An output folder is looked up without regard to case, and must be one.
      {{"-c", "%", "@/out"}, 0, into_out},
      {{"-c", "%", "@/in/CONFIG.DAT"}, exit_error,
       "told datvista: @/in/CONFIG.DAT: Not a directory; quote the pattern: '@/in/*.DAT'"},
      // A drive is taken as it is, and names no host file.
      {{"-c", "%", "A:"}, 0, "told datvista: A:CONFIG.bmp: No such file or directory"},
      {{"-c", "%", "A:\\"}, 0, "told datvista: A:\\CONFIG.bmp: No such file or directory"},
      {{"-c", "%", "AB:\\"}, 0, "told datvista: AB:/CONFIG.bmp: No such file or directory"},
      {{"-c", "%", "AB:"}, exit_error, nullptr},
      {{"-c", "%", "@/MISSING"}, exit_error, nullptr},
      {{"-c", "%", ""}, exit_error, nullptr},
      {{"-c", "%", "\\"}, exit_error, nullptr},
      {{"-c", "%", "/"}, exit_error, nullptr},
      {{"-c", "%", "@/OUT\\\\"}, exit_error, nullptr},
      {{}, exit_usage, nullptr},
      {{"-x", "%"}, exit_usage, nullptr},
      {{"-"}, exit_usage, nullptr},
      {{"/"}, exit_usage, nullptr},
      // The Linux words, whole words only; the rest keep the DOS rules.
      {{"--help"}, exit_normal, nullptr},
      {{"--version"}, exit_normal, nullptr},
      {{"--help", "%"}, exit_normal, ""},
      {{"--version", "-c", "%"}, exit_normal, ""},
      {{"--helpme"}, exit_usage, nullptr},
      {{"--x", "%"}, exit_usage, ""},
      {{"--HELP"}, exit_usage, nullptr},
      {{"--"}, exit_usage, nullptr},
      {{"-help"}, exit_usage, nullptr},
      {{"-version"}, exit_usage, nullptr},
      {{"/help"}, exit_normal, nullptr},  // a path, the pattern
      {{"-c", "--help"}, exit_usage, nullptr},  // one option at most
  };
  auto words_with = [this](const std::vector<std::string>& words, const std::string& pattern) {
    std::vector<std::string> expanded;
    for (const std::string& word : words) expanded.push_back(word == "%" ? pattern : expand(word));
    return expanded;
  };
  for (const settings_case& c : cases) {
    std::string label;
    for (const std::string& word : c.words) label += "[" + word + "] ";
    reset_run();
    EXPECT_EQ(run(words_with(c.words, tmp_ + "/none/*.DAT")), c.status) << label;
    if (c.seen) {
      EXPECT_EQ(observe(words_with(c.words, tmp_ + "/in/CONFIG.DAT")), c.seen) << label;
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
  EXPECT_EQ(caught, banner + text_usage + text_usage_english + text_host_keys + text_host_commands + "\n" + text_help_manual + "\n")
      << "the original usage text, then the host's keys and commands";
  reset_run();
  EXPECT_EQ(run({"--version"}), exit_normal);
  EXPECT_EQ(caught.rfind("datvista ", 0), 0u) << "no banner: " << caught;
  EXPECT_EQ(caught.find('\n'), caught.size() - 1) << "one line";
}

TEST_F(StartupTest, RefusesOutputDirectoriesTooLongForTheHost) {
  // Just fits: the longest name still fits behind it.
  std::string fits = tmp_ + "/OUT";
  while (fits.size() + 1 + out_name_max + 1 < host_path_max) fits.insert(tmp_.size(), "/");
  EXPECT_EQ(run({"-c", tmp_ + "/none/*.DAT", fits}), exit_normal);
  reset_run();
  EXPECT_EQ(run({"-c", tmp_ + "/in/CONFIG.DAT", fits}), exit_normal);
  EXPECT_TRUE(std::filesystem::exists(tmp_ + "/OUT/CONFIG.bmp"));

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

// A run that converts, asked to or for want of a machine to show it on,
// leaves what a pipe on standard input holds to the script that sent it: the
// presenter gave the keys back, and a pipe is never read then.
TEST_F(StartupTest, ARunThatConvertsLeavesAPipeUnread) {
  const std::string frames = tmp_ + "/frames";
  ASSERT_EQ(mkdir(frames.c_str(), 0755), 0);
  setenv("DATVISTA_SCREEN", ("frames:" + frames).c_str(), 1);
  for (bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "-c" : "no PC-98");
    if (!asked) setenv("DATVISTA_MACHINE", "none", 1);
    reset_run();
    stdin_pipe input;
    ASSERT_TRUE(input.ok());
    input.send("x\x1b", 2);
    std::vector<std::string> words = {tmp_ + "/in/CONFIG.DAT", tmp_ + "/OUT"};
    if (asked) words.insert(words.begin(), "-c");
    stderr_capture errors;
    EXPECT_EQ(run(words), exit_normal);
    int waiting = 0;
    ASSERT_EQ(ioctl(STDIN_FILENO, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 2) << "both keys still in the pipe";
    EXPECT_TRUE(std::filesystem::remove(tmp_ + "/OUT/CONFIG.bmp")) << "converted";
    EXPECT_FALSE(std::filesystem::exists(frames + "/frames.tsv")) << "nothing shown";
  }
}

// --list: no banner, the listing on standard output, status 3 when a listed
// archive is damaged; a call without exactly one pattern is refused.
TEST_F(StartupTest, ListingRuns) {
  const std::string header = "archive\tpicture\twidth\theight\tbits\tcolours\tpixels\ttable\tstate\tpath\n";
  ASSERT_EQ(mkdir((tmp_ + "/damaged").c_str(), 0755), 0);
  std::ofstream(tmp_ + "/damaged/ITEM.DAT") << "cut short";
  const std::string refusal = "datvista: --list takes one pattern: datvista --list 'game/*.DAT'\n";
  const struct {
    std::vector<std::string> words;
    int status;
    const char* first_line;  // null: nothing on standard output
    std::string told;
  } cases[] = {
      {{"--list", "@/in/*.DAT"}, exit_normal, "CONFIG.DAT\tCONFIG.bmp\t", ""},
      {{"--list", "@/none/*.DAT"}, exit_normal, nullptr, "datvista: @/none/*.DAT: no matching file\n"},
      {{"--list", "@/damaged/*.DAT"}, exit_damaged, "ITEM.DAT\tITEM00.bmp\t",
       "datvista: @/damaged/ITEM.DAT: cut short (9 of 88,704 bytes): 1 picture partly black, 27 pictures black\n"},
      {{"--list"}, exit_usage, nullptr, refusal},
      {{"--list", "@/in/BG.DAT", "--json", "@/in/BAR.DAT"}, exit_usage, nullptr,
       "datvista: --list takes one pattern: 2 names given; quote the pattern: datvista --list --json '@/in/B*.DAT'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : "no pattern");
    reset_run();
    std::vector<std::string> words;
    for (const std::string& word : c.words) words.push_back(expand(word));
    stderr_capture errors;
    EXPECT_EQ(run(words), c.status);
    EXPECT_EQ(shorten(errors.text()), c.told);
    EXPECT_EQ(caught.find(text_banner), std::string::npos) << "no banner";
    if (c.status == exit_usage) {
      EXPECT_EQ(caught, "");
    } else {
      EXPECT_EQ(caught.rfind(header, 0), 0u) << caught;
      if (c.first_line) {
        EXPECT_EQ(caught.find(c.first_line), header.size());
      }
    }
  }
  EXPECT_EQ(std::filesystem::directory_iterator(tmp_ + "/OUT"), std::filesystem::directory_iterator())
      << "nothing written";
}
