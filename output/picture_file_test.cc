// Files written whole or not at all: the writer's bytes under the name,
// replacing an earlier file; a writer that stops, a size limit met at the
// close, a folder that is not there: the run fails with the file's name and
// why, and the earlier file and nothing else stays.
#include "output/picture_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "context/texts.h"
#include "tests/file_size_limit.h"
#include "tests/picture_fixture.h"

namespace picture_test {
namespace {

// Writes `size` bytes of 0x5A in writes of 1000, or stops (false) after
// `stop_after` of them.
size_t file_bytes = 0;
size_t stop_after = SIZE_MAX;
class test_file_writer final : public picture_writer {
 public:
  const char* extension() const override { return ".tst"; }
  bool write(const picture_image&, const byte_sink& sink) override {
    const bytes block(1000, 0x5A);
    for (size_t done = 0; done < file_bytes; done += block.size()) {
      if (done >= stop_after) return false;
      if (!sink.put(block.data(), std::min(block.size(), file_bytes - done))) return false;
    }
    return true;
  }
};
test_file_writer test_writer;

class PictureFile : public PictureTest {
 protected:
  void TearDown() override {
    stop_after = SIZE_MAX;
    PictureTest::TearDown();
  }
  // The names in the output folder.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/out")) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  picture_image image_;
};

TEST_F(PictureFile, TheWritersBytesReplaceTheEarlierFile) {
  const std::string path = out("p.tst");
  file_bytes = 2500;
  ASSERT_EQ(write_picture_file(&ctx_, test_writer, image_, path.c_str()), outcome::go_on);
  file_bytes = 70000;  // more than the file layer's buffer
  ASSERT_EQ(write_picture_file(&ctx_, test_writer, image_, path.c_str()), outcome::go_on);
  EXPECT_EQ(read_file(path), bytes(70000, 0x5A));
  const std::string page = "<p>";
  ASSERT_EQ(write_whole_file(&ctx_, reinterpret_cast<const uint8_t*>(page.data()), page.size(), out("i.html").c_str()),
            outcome::go_on);
  EXPECT_EQ(read_file(out("i.html")), (bytes{'<', 'p', '>'}));
  EXPECT_EQ(names(), (std::vector<std::string>{"i.html", "p.tst"}));
}

TEST_F(PictureFile, AFileNotWrittenWholeLeavesTheEarlierOne) {
  struct {
    const char* what;
    size_t stop_after;
    rlim_t limit;
    int error;  // the reason told; 0: errno as the writer left it
  } cases[] = {{"the writer stops", 3000, RLIM_INFINITY, 0}, {"a size limit met at the close", SIZE_MAX, 2000, EFBIG}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = out("p.tst");
    file_bytes = 1500;
    ASSERT_EQ(write_picture_file(&ctx_, test_writer, image_, path.c_str()), outcome::go_on);
    std::optional<file_size_limit> limit;
    if (c.limit != RLIM_INFINITY) limit.emplace(c.limit);
    stop_after = c.stop_after;
    file_bytes = 5000;
    errno = 0;
    ctx_.error = run_error{};
    EXPECT_EQ(write_picture_file(&ctx_, test_writer, image_, path.c_str()), outcome::fail);
    EXPECT_EQ(ctx_.error.message, text_cannot_write);
    EXPECT_STREQ(ctx_.error.what, path.c_str());
    if (c.error) {
      EXPECT_STREQ(ctx_.error.reason, std::strerror(c.error));
    }
    EXPECT_EQ(read_file(path), bytes(1500, 0x5A));
    EXPECT_EQ(names(), (std::vector<std::string>{"p.tst"})) << "no hidden file stays";
    stop_after = SIZE_MAX;
  }
}

TEST_F(PictureFile, AFileThatCannotBeCreatedFailsTheRun) {
  const std::string path = dir_ + "/no-such-folder/p.tst";
  file_bytes = 10;
  EXPECT_EQ(write_picture_file(&ctx_, test_writer, image_, path.c_str()), outcome::fail);
  EXPECT_EQ(ctx_.error.message, text_cannot_create);
  EXPECT_STREQ(ctx_.error.reason, std::strerror(ENOENT));
}

}  // namespace
}  // namespace picture_test
