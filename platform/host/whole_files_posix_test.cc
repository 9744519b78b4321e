// The POSIX host's whole files: made under a hidden name beside their own,
// put in place by commit (one) or commit_together (a set, all or none),
// removed by discard and by a signal that ends the process.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/host/host_posix.h"
#include "tests/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A scratch folder holding an earlier picture, out/BG00.bmp, and a host.
class WholeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("DATVISTA_TEST_TMP");
    std::string root = base ? base : "/tmp";
    fs::create_directories(root);
    root_ = root + "/whole_files_XXXXXX";
    ASSERT_NE(mkdtemp(root_.data()), nullptr);
    out_ = root_ + "/out";
    fs::create_directory(out_);
    picture_ = out_ + "/BG00.bmp";
    write(picture_, "earlier");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::set<std::string> names(const std::string& folder) const {
    std::set<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all.insert(e.path().filename().string());
    return all;
  }
  std::set<std::string> names() const { return names(out_); }
  // Starts `path` and writes `text` into it.
  whole_file start(const std::string& path, const std::string& text) {
    whole_file file;
    EXPECT_EQ(system_.create_whole(path.c_str(), create_rules{}, &file), 0) << path;
    if (file.state) {
      EXPECT_EQ(system_.write(file, text.data(), text.size()), 0);
    }
    return file;
  }
  posix_host system_;
  std::string root_, out_, picture_;
};

TEST_F(WholeFiles, TheFileTakesItsNameOnlyWhenCommitted) {
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "discarded");
    write(picture_, "earlier");
    whole_file file = start(out_ + "\\BG00.bmp", "new");
    ASSERT_NE(file.state, nullptr);
    // Meanwhile a hidden file of its own; the earlier one is untouched.
    ASSERT_EQ(names().size(), 2u);
    EXPECT_EQ(names().begin()->rfind(".BG00.bmp.", 0), 0u) << *names().begin();
    EXPECT_EQ(names().begin()->substr(names().begin()->size() - 5), ".part");
    EXPECT_EQ(read(picture_), "earlier");
    if (commit) {
      int error = 0;
      EXPECT_EQ(system_.commit(file, &error), commit_end::placed);
    } else {
      system_.discard(file);
    }
    EXPECT_EQ(file.state, nullptr);
    EXPECT_EQ(names(), std::set<std::string>{"BG00.bmp"});
    EXPECT_EQ(read(picture_), commit ? "new" : "earlier");
  }
}

// A write that fails (a full disk, here a file-size limit) leaves the file
// fit only to be removed: commit says why and keeps the earlier file.
TEST_F(WholeFiles, AFileWhoseWriteFailedIsNeverPlaced) {
  const file_size_limit limit(100);
  whole_file file = start(picture_, "");
  const std::string big(200, 'x');
  EXPECT_EQ(system_.write(file, big.data(), big.size()), EFBIG);
  EXPECT_EQ(system_.write(file, "y", 1), EFBIG) << "the first failure stays";
  int error = 0;
  EXPECT_EQ(system_.commit(file, &error), commit_end::not_written);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(names(), std::set<std::string>{"BG00.bmp"});
  EXPECT_EQ(read(picture_), "earlier");
}

// What create_whole refuses: a folder under the name, the file kept (the
// archive being read, under its own name or through a link in any folder),
// the reserved file (the trace) under any of its names, a name past the
// host's limit and a folder that is not there.
TEST_F(WholeFiles, RefusesWhatItMustNotReplace) {
  const std::string archive = root_ + "/BG.DAT";
  write(archive, "archive");
  const std::string trace = root_ + "/run.trace";
  write(trace, "trace");
  entry_facts archive_facts;
  int error = 0;
  ASSERT_TRUE(system_.facts(archive.c_str(), true, &archive_facts, &error));
  fs::create_directory(out_ + "/BG01.bmp");
  fs::create_symlink(archive, out_ + "/BG02.bmp");
  fs::create_symlink(trace, out_ + "/BG03.bmp");
  fs::create_symlink(root_ + "/missing", out_ + "/BG04.bmp");
  system_.reserve(trace.c_str(), "is the trace file");
  create_rules keep;
  keep.keep = &archive_facts.id;
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {archive, EEXIST},
      {out_ + "/BG02.bmp", EEXIST},
      {out_ + "/BG01.bmp", EISDIR},
      {trace, host_error_reserved},
      {root_ + "/./run.trace", host_error_reserved},
      {out_ + "/BG03.bmp", host_error_reserved},
      {out_ + "/" + std::string(256, 'n'), ENAMETOOLONG},
      {root_ + "/missing/BG05.bmp", ENOENT},
      {"A:\\BG06.bmp", ENOENT},      // a drive names no host file
      {out_ + "/BG04.bmp", 0},         // a link that leads nowhere is replaced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    whole_file file;
    EXPECT_EQ(system_.create_whole(c.path.c_str(), keep, &file), c.error);
    EXPECT_EQ(file.state != nullptr, c.error == 0);
    if (file.state) {
      EXPECT_EQ(system_.commit(file, &error), commit_end::placed);
    }
  }
  EXPECT_STREQ(system_.error_text(host_error_reserved), "is the trace file");
  EXPECT_EQ(read(archive), "archive");
  EXPECT_EQ(read(trace), "trace");
  EXPECT_EQ(names(), (std::set<std::string>{"BG00.bmp", "BG01.bmp", "BG02.bmp", "BG03.bmp", "BG04.bmp"}));
  EXPECT_TRUE(fs::is_symlink(out_ + "/BG02.bmp")) << "the link to the archive left as it was";
  EXPECT_FALSE(fs::is_symlink(out_ + "/BG04.bmp"));
  // Forgotten, the trace's names are names like any other.
  system_.reserve(nullptr, nullptr);
  whole_file file;
  EXPECT_EQ(system_.create_whole(trace.c_str(), create_rules{}, &file), 0);
  system_.discard(file);
}

// A folder removed and made again between two files (by the user, while a
// viewer run waits) takes the second file as it took the first.
TEST_F(WholeFiles, AFolderMadeAgainStillTakesItsFiles) {
  whole_file first = start(out_ + "/A.bmp", "a");
  int error = 0;
  ASSERT_EQ(system_.commit(first, &error), commit_end::placed);
  fs::remove_all(out_);
  fs::create_directory(out_);
  whole_file second;
  ASSERT_EQ(system_.create_whole((out_ + "/B.bmp").c_str(), create_rules{}, &second), 0);
  ASSERT_EQ(system_.write(second, "b", 1), 0);
  EXPECT_EQ(system_.commit(second, &error), commit_end::placed);
  EXPECT_EQ(names(), std::set<std::string>{"B.bmp"});
}

// A link planted under the name is replaced, never followed: by a whole
// file and by a log made fresh (the trace's).
TEST_F(WholeFiles, ALinkUnderTheNameIsReplacedNotFollowed) {
  const std::string target = root_ + "/target";
  write(target, "target");
  for (bool log : {false, true}) {
    SCOPED_TRACE(log ? "a fresh log" : "a whole file");
    const std::string name = out_ + (log ? "/run.trace" : "/BG01.bmp");
    fs::create_symlink(target, name);
    if (log) {
      log_file file;
      ASSERT_EQ(system_.open_log(name.c_str(), true, &file), 0);
      EXPECT_EQ(system_.write_log(file, "line\n", 5, false), 0);
      EXPECT_EQ(system_.close_log(file), 0);
    } else {
      whole_file file = start(name, "new");
      int error = 0;
      ASSERT_EQ(system_.commit(file, &error), commit_end::placed);
    }
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(read(name), log ? "line\n" : "new");
    EXPECT_EQ(read(target), "target");
  }
  EXPECT_EQ(names(), (std::set<std::string>{"BG00.bmp", "BG01.bmp", "run.trace"}));
}

// The longest name takes its file: the hidden name keeps as much of its
// start as fits the host's limit, cut at a character's boundary.
TEST_F(WholeFiles, TheLongestNameStillTakesItsFile) {
  std::string name;
  for (int i = 0; i < 85; ++i) name += "\xE3\x81\x82";  // 255 bytes of three-byte characters
  whole_file file = start(out_ + "/" + name, "long");
  ASSERT_NE(file.state, nullptr);
  std::string hidden;
  for (const std::string& n : names())
    if (n != "BG00.bmp") hidden = n;
  ASSERT_LE(hidden.size(), 255u);
  const std::string kept = hidden.substr(1, hidden.size() - 1 - (1 + 16 + 5));
  EXPECT_EQ(kept.size() % 3, 0u) << "no character cut in two";
  EXPECT_EQ(name.rfind(kept, 0), 0u);
  int error = 0;
  EXPECT_EQ(system_.commit(file, &error), commit_end::placed);
  EXPECT_EQ(names(), (std::set<std::string>{"BG00.bmp", name}));
  EXPECT_EQ(read(out_ + "/" + name), "long");
}

// A set put in place together: every name its new file, or where one rename
// fails (its hidden file taken away meanwhile) every name its old one, or
// none where it had none; no hidden file left either way.
TEST_F(WholeFiles, CommitTogetherPlacesAllOrNone) {
  const std::string other = root_ + "/other";
  fs::create_directory(other);
  const std::vector<std::string> paths = {out_ + "/A.DAT", other + "/B.DAT", out_ + "/C.DAT"};
  for (int failing : {-1, 0, 1, 2}) {
    SCOPED_TRACE(failing);
    write(paths[0], "old A");
    write(paths[1], "old B");
    fs::remove(paths[2]);  // C is new
    std::vector<whole_file> files;
    for (const char* letter : {"A", "B", "C"}) {
      std::string text = "new ";
      text += letter;
      files.push_back(start(paths[files.size()], text));
    }
    if (failing >= 0) {
      const std::string folder = fs::path(paths[failing]).parent_path();
      std::string prefix = ".";  // the hidden file's name begins with its own
      prefix += fs::path(paths[failing]).filename().string();
      prefix += '.';
      for (const std::string& n : names(folder))
        if (n.rfind(prefix, 0) == 0) fs::remove(folder + "/" + n);
    }
    std::vector<whole_file*> set = {&files[0], &files[1], &files[2]};
    const together_report report = system_.commit_together(set);
    if (failing < 0) {
      EXPECT_TRUE(report.done);
      EXPECT_EQ(report.error, 0);
      EXPECT_EQ(read(paths[0]), "new A");
      EXPECT_EQ(read(paths[1]), "new B");
      EXPECT_EQ(read(paths[2]), "new C");
    } else {
      EXPECT_FALSE(report.done);
      EXPECT_EQ(report.error, ENOENT);
      EXPECT_EQ(report.failed, static_cast<size_t>(failing));
      EXPECT_EQ(report.in_place, static_cast<size_t>(failing)) << "those before it, put back";
      EXPECT_EQ(report.not_put_back, 0u);
      EXPECT_EQ(read(paths[0]), "old A");
      EXPECT_EQ(read(paths[1]), "old B");
      EXPECT_FALSE(fs::exists(paths[2]));
    }
    for (whole_file& f : files) EXPECT_EQ(f.state, nullptr) << "every file ended";
    EXPECT_EQ(names(), (failing < 0 ? std::set<std::string>{"A.DAT", "BG00.bmp", "C.DAT"}
                                    : std::set<std::string>{"A.DAT", "BG00.bmp"}));
    EXPECT_EQ(names(other), std::set<std::string>{"B.DAT"});
  }
}

// A file of the set whose write failed stops the set before any rename.
TEST_F(WholeFiles, CommitTogetherStopsAtAFileThatWasNotWritten) {
  const std::string a = out_ + "/A.DAT", b = out_ + "/B.DAT";
  write(a, "old A");
  whole_file first = start(a, "new A");
  whole_file second = start(b, "");
  {
    const file_size_limit limit(100);
    const std::string big(200, 'x');
    EXPECT_EQ(system_.write(second, big.data(), big.size()), EFBIG);
  }
  std::vector<whole_file*> set = {&first, &second};
  const together_report report = system_.commit_together(set);
  EXPECT_EQ(report.error, EFBIG);
  EXPECT_EQ(report.failed, 1u);
  EXPECT_EQ(read(a), "old A");
  EXPECT_EQ(names(), (std::set<std::string>{"A.DAT", "BG00.bmp"}));
}

// A signal that ends the process while files are held removes them all,
// in every folder, the earlier files untouched.
TEST_F(WholeFiles, ASignalThatEndsTheProcessLeavesNoHiddenFile) {
  const std::string other = root_ + "/other";
  fs::create_directory(other);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      posix_host own;
      whole_file here, there;
      if (own.create_whole(picture_.c_str(), create_rules{}, &here) != 0 || own.write(here, "half", 4) != 0 ||
          own.create_whole((other + "/X.DAT").c_str(), create_rules{}, &there) != 0)
        _exit(1);
      raise(sig);
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(names(), std::set<std::string>{"BG00.bmp"});
    EXPECT_TRUE(names(other).empty());
    EXPECT_EQ(read(picture_), "earlier");
  }
}

}  // namespace
