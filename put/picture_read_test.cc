#include "put/picture_read.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "put/test_pictures.h"
#include "tests/run_state.h"

namespace {

namespace fs = std::filesystem;

class PictureRead : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("DATVISTA_TEST_TMP");
    folder_ = fs::path(tmp ? tmp : "/tmp") / "put" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }

  std::string file(const char* name, const put_test::bytes& content) const {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                               static_cast<std::streamsize>(content.size()));
    return path.string();
  }

  fs::path folder_;
};

// The content decides, not the name: a BMP under a .png name reads as BMP.
TEST_F(PictureRead, ReadsByContent) {
  const picture_file want = put_test::sample_picture(3, 2, false);
  picture_file got;
  const put_status s = read_picture_file(test_io().system, file("edited.png", put_test::make_bmp(want, {.bits = 24})).c_str(), {}, got);
  ASSERT_TRUE(s.ok()) << s.reason;
  EXPECT_EQ(got.pixels, want.pixels);
  EXPECT_EQ(read_picture_bytes(put_test::bytes(60, 'x'), {}, got).reason, "neither a BMP nor a PNG file");
}

TEST_F(PictureRead, FileThatCannotBeReadIsRefusedWithTheSystemsReason) {
  picture_file got;
  EXPECT_EQ(read_picture_file(test_io().system, (folder_ / "missing.bmp").string().c_str(), {}, got).reason, "No such file or directory");
  EXPECT_EQ(read_picture_file(test_io().system, folder_.string().c_str(), {}, got).reason, "not a regular file");
}

// A file far larger than any editor writes for its picture is refused
// unread: its picture's size bounds what reading it costs.
TEST_F(PictureRead, AFileFarLargerThanItsPictureIsRefusedUnread) {
  const picture_file want = put_test::sample_picture(3, 2, false);
  put_test::bytes bmp = put_test::make_bmp(want, {.bits = 24});
  const picture_size wanted{3, 2};
  bmp.resize(static_cast<size_t>(wanted.most_file_bytes()) + 1);
  picture_file got;
  EXPECT_EQ(read_picture_file(test_io().system, file("big.bmp", bmp).c_str(), wanted, got).reason,
            "absurd picture file of 1048769 bytes: a 3 x 4 picture's file takes at most 1048768");
  bmp.pop_back();
  EXPECT_TRUE(read_picture_file(test_io().system, file("big.bmp", bmp).c_str(), wanted, got).ok());
}

}  // namespace
