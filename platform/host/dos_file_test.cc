#include "platform/host/dos_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <signal.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

// A scratch folder holding an earlier picture, out/BG00.bmp.
class DosCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("DATVISTA_TEST_TMP");
    std::string root = base ? base : "/tmp";
    fs::create_directories(root);
    root_ = root + "/dos_file_XXXXXX";
    ASSERT_NE(mkdtemp(root_.data()), nullptr);
    out_ = root_ + "/out";
    fs::create_directory(out_);
    picture_ = out_ + "/BG00.bmp";
    write(picture_, "earlier");
  }
  void TearDown() override { fs::remove_all(root_); }
  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> names() const {
    std::set<std::string> all;
    for (const auto& e : fs::directory_iterator(out_)) all.insert(e.path().filename().string());
    return all;
  }
  std::string root_, out_, picture_;
};

TEST_F(DosCreateTest, TheFileTakesItsNameOnlyWhenWhole) {
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "not whole");
    write(picture_, "earlier");
    FILE* file = dos_create((out_ + "\\BG00.bmp").c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fputs("new", file), 1);
    ASSERT_EQ(std::fflush(file), 0);
    // Meanwhile a hidden file of its own; the earlier one is untouched.
    ASSERT_EQ(names().size(), 2u);
    EXPECT_EQ(names().begin()->rfind(".BG00.bmp.", 0), 0u) << *names().begin();
    EXPECT_EQ(read(picture_), "earlier");
    errno = ENOSPC;  // as a failed write leaves it
    EXPECT_EQ(dos_create_end(file, whole), whole ? create_end::placed : create_end::not_written);
    if (!whole) {
      EXPECT_EQ(errno, ENOSPC) << "the caller's reason kept";
    }
    EXPECT_EQ(names(), std::set<std::string>{"BG00.bmp"});
    EXPECT_EQ(read(picture_), whole ? "new" : "earlier");
  }
}

TEST_F(DosCreateTest, RefusesTheArchiveAFolderAndWhatALinkNames) {
  const std::string archive = root_ + "/BG.DAT";
  write(archive, "archive");
  FILE* open_archive = std::fopen(archive.c_str(), "rb");
  host_file_id keep;
  ASSERT_TRUE(dos_file_id(open_archive, &keep));
  fs::create_directory(out_ + "/BG01.bmp");
  fs::create_symlink(archive, out_ + "/BG02.bmp");
  const struct {
    std::string path;
    int error;
  } cases[] = {{archive, EEXIST}, {out_ + "/BG02.bmp", EEXIST}, {out_ + "/BG01.bmp", EISDIR}};
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_EQ(dos_create(c.path.c_str(), &keep), nullptr) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
  std::fclose(open_archive);
  EXPECT_EQ(read(archive), "archive");
  EXPECT_EQ(names(), (std::set<std::string>{"BG00.bmp", "BG01.bmp", "BG02.bmp"}));
}

TEST_F(DosCreateTest, ASignalThatEndsTheProcessLeavesNoTemporaryFile) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FILE* file = dos_create(picture_.c_str(), nullptr);
      if (!file || std::fputs("half", file) < 0 || std::fflush(file) != 0) _exit(1);
      raise(sig);
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(names(), std::set<std::string>{"BG00.bmp"});
    EXPECT_EQ(read(picture_), "earlier");
  }
}
