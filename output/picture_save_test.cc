#include "output/picture_save.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "archive/clut.h"
#include "context/texts.h"
#include "stream/le_bytes.h"
#include "tests/file_size_limit.h"
#include "tests/picture_fixture.h"

namespace picture_test {
namespace {

uint32_t le32(const bytes& data, size_t at) { return read_le32(data.data() + at); }

using PictureSave = PictureTest;

struct size_case {
  int bits, w, h;
  uint32_t size_image, file_size;
};
void PrintTo(const size_case& c, std::ostream* os) { *os << c.bits << "-bit " << c.w << "x" << c.h; }

class PictureSaveSizes : public PictureTest, public ::testing::WithParamInterface<size_case> {};

// The picture's table lies past its pixels: its colours, each widened.
TEST_P(PictureSaveSizes, WritesTheLineDoubledBmp) {
  const size_case& c = GetParam();
  const size_t row_bytes = static_cast<size_t>(c.bits == 4 ? c.w / 2 : c.w);
  const bytes source = pattern(row_bytes * static_cast<size_t>(c.h), c.w);
  const int colours = c.bits == 4 ? 16 : 256;
  const bytes table = pattern(2 * static_cast<size_t>(colours), 3);
  ASSERT_NE(open_source(source, bytes(lead_in, 0xEE), table), nullptr);
  const std::string path = out("p.bmp");
  const catalogue_picture picture =
      picture_of(c.bits, c.w, c.h, lead_in, -1, lead_in + static_cast<int64_t>(source.size()));
  ASSERT_EQ(save_picture(&ctx_, image_of(picture), path.c_str()), outcome::go_on);
  const bytes file = read_file(path);
  ASSERT_EQ(file.size(), c.file_size);
  EXPECT_EQ(le32(file, 2), c.file_size) << "bfSize";
  EXPECT_EQ(le32(file, 34), c.size_image) << "biSizeImage";
  EXPECT_EQ(le32(file, 18), static_cast<uint32_t>(c.w));
  EXPECT_EQ(le32(file, 22), static_cast<uint32_t>(2 * c.h));
  EXPECT_EQ(file[28], c.bits);
  for (int i = 0; i < colours; ++i) {
    uint8_t entry[4];
    clut_colour_to_entry(read_le16(table.data() + 2 * i), entry);
    ASSERT_EQ(bytes(file.begin() + 54 + 4 * i, file.begin() + 58 + 4 * i), bytes(entry, entry + 4)) << "entry " << i;
  }
  const bytes rows(file.begin() + static_cast<long>(54 + 4 * colours), file.end());
  EXPECT_EQ(rows, expected_rows(c.bits, c.w, c.h, source));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureSaveSizes,
    ::testing::Values(size_case{4, 4, 2, 16, 134}, size_case{4, 8, 3, 24, 142}, size_case{4, 12, 2, 32, 150},
                      size_case{4, 112, 56, 6272, 6390}, size_case{8, 1, 2, 16, 1094}, size_case{8, 2, 2, 16, 1094},
                      size_case{8, 3, 2, 16, 1094}, size_case{8, 4, 2, 16, 1094}, size_case{8, 5, 2, 32, 1110},
                      size_case{8, 6, 2, 32, 1110}, size_case{8, 7, 2, 32, 1110}, size_case{8, 8, 2, 32, 1110},
                      size_case{8, 640, 144, 184320, 185398}, size_case{8, 320, 144, 92160, 93238},
                      size_case{4, widest_picture, 2, 8192, 8310}, size_case{8, widest_picture, 2, 16384, 17462}),
    [](const ::testing::TestParamInfo<size_case>& info) {
      return "bits" + std::to_string(info.param.bits) + "_" + std::to_string(info.param.w) + "x" +
             std::to_string(info.param.h);
    });

TEST_F(PictureSave, NibblesExchangedAndRowsBottomUpTwice) {
  // 4-bit, 4 x 3: rows 21 43 / 65 87 / a9 cb, left pixel in the low nibble.
  ASSERT_NE(open_source({0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB}), nullptr);
  const std::string path = out("n.bmp");
  ASSERT_EQ(save_picture(&ctx_, image_of(picture_of(4, 4, 3, lead_in)), path.c_str()), outcome::go_on);
  const bytes file = read_file(path);
  ASSERT_EQ(file.size(), 118u + 24u);
  const bytes rows(file.begin() + 118, file.end());
  EXPECT_EQ(rows, (bytes{0x9A, 0xBC, 0, 0, 0x9A, 0xBC, 0, 0, 0x56, 0x78, 0, 0,
                         0x56, 0x78, 0, 0, 0x12, 0x34, 0, 0, 0x12, 0x34, 0, 0}));
}

TEST_F(PictureSave, RowsTheArchiveCutsShortAreZero) {
  // An 8-bit 4 x 3 picture of which the archive holds only 6 bytes.
  ASSERT_NE(open_source({1, 2, 3, 4, 5, 6}, bytes(lead_in, 0xEE), {}), nullptr);
  const std::string path = out("short.bmp");
  ASSERT_EQ(save_picture(&ctx_, image_of(picture_of(8, 4, 3, lead_in)), path.c_str()), outcome::go_on);
  const bytes file = read_file(path);
  ASSERT_EQ(file.size(), 1078u + 24u);
  const bytes rows(file.begin() + 1078, file.end());
  EXPECT_EQ(rows, (bytes{0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 0, 0, 5, 6, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4}));
}

// The run's error as a save leaves it: the console text, the file as given,
// and the reason.
void expect_error(const run_error& e, const char* message, const std::string& path, int error) {
  EXPECT_EQ(e.message, message);
  EXPECT_EQ(e.status, exit_error);
  EXPECT_TRUE(e.told) << "a line on standard error";
  EXPECT_STREQ(e.what, path.c_str());
  EXPECT_STREQ(e.reason, std::strerror(error));
}

TEST_F(PictureSave, AFileThatCannotBeCreatedFailsTheRun) {
  ASSERT_NE(open_source(pattern(8, 1)), nullptr);
  const std::string path = dir_ + "/no-such-folder/x.bmp";
  EXPECT_EQ(save_picture(&ctx_, image_of(picture_of(8, 4, 2, lead_in)), path.c_str()), outcome::fail);
  expect_error(ctx_.error, text_cannot_create, path, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no-such-folder"));
}

// The disk fills up (a file size limit) during the second of two pictures:
// within its first rows, or at a later row; the file is never put in place.
struct full_disk_case {
  const char* name;
  int w, h;
  rlim_t limit;
};
void PrintTo(const full_disk_case& c, std::ostream* os) { *os << c.name; }

class PictureSaveFullDisk : public PictureTest, public ::testing::WithParamInterface<full_disk_case> {};

TEST_P(PictureSaveFullDisk, FailsTheRunAndKeepsEarlierFilesWhole) {
  const full_disk_case& c = GetParam();
  const bytes source = pattern(4 * 2 + static_cast<size_t>(c.w * c.h), 2);
  ASSERT_NE(open_source(source), nullptr);
  const std::string first = out("first.bmp");
  const std::string second = out("second.bmp");
  const picture_image small = image_of(picture_of(8, 4, 2, lead_in));
  const picture_image large = image_of(picture_of(8, c.w, c.h, lead_in + 8));
  const file_size_limit limit(c.limit);
  EXPECT_EQ(save_picture(&ctx_, small, first.c_str()), outcome::go_on);
  EXPECT_EQ(save_picture(&ctx_, large, second.c_str()), outcome::fail);
  expect_error(ctx_.error, text_cannot_write, second, EFBIG);
  const bytes whole = read_file(first);
  ASSERT_EQ(whole.size(), 1078u + 16u);
  EXPECT_EQ(bytes(whole.begin() + 1078, whole.end()),
            expected_rows(8, 4, 2, bytes(source.begin(), source.begin() + 8)));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/out")) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"first.bmp"}) << "no second file, nor its temporary one";
}

INSTANTIATE_TEST_SUITE_P(Where, PictureSaveFullDisk,
                         ::testing::Values(full_disk_case{"in_its_first_rows", 64, 16, 2000},
                                           full_disk_case{"at_a_later_row", 640, 144, 100000}),
                         [](const ::testing::TestParamInfo<full_disk_case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace picture_test
