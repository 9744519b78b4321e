// A picture decoded from its archive: its indexes as the converter shows
// them and the table it is shown in, bytes the archive lacks as zero.
#include "archive/picture_image.h"

#include "archive/test_fixtures.h"

namespace archive_test {
namespace {

using PictureImage = ArchiveTest;

TEST_F(PictureImage, TimPicturesGiveTheirIndexesAndEachTheirTable) {
  for (uint16_t flags : {8, 9}) {
    SCOPED_TRACE(flags);
    const tim_image tim = make_tim({.flags = flags, .units = 3, .rows = 5, .declared_tables = 2});
    const std::string path = archive("TITLE.DAT");
    write_archive(path, {{0, tim.data}});
    archive_catalogue catalogue;
    read_catalogue(path, &catalogue);
    ASSERT_EQ(catalogue.pictures.size(), 2u);  // one a table, the same pixels
    for (size_t table = 0; table < 2; ++table) {
      SCOPED_TRACE(table);
      picture_image image;
      read_picture_image(catalogue, catalogue.pictures[table], &image);
      EXPECT_EQ(image.width, tim.width);
      EXPECT_EQ(image.height, tim.height);
      EXPECT_EQ(image.bits, flags == 8 ? 4 : 8);
      EXPECT_EQ(image.indexes, tim.pixels);
      EXPECT_EQ(image.colours, tim.tables[table]);
    }
    catalogue_close(&catalogue);
  }
}

TEST_F(PictureImage, BytesTheArchiveLacksAreZero) {
  const tim_image tim = make_tim({.flags = 9, .units = 4, .rows = 4});
  const size_t pixels_at = tim.data.size() - tim.pixels.size();
  const size_t held = pixels_at + 5;  // five pixels of sixteen
  const std::string path = archive("TITLE.DAT");
  write_archive(path, {{0, cut_to(tim.data, held)}});
  archive_catalogue catalogue;
  read_catalogue(path, &catalogue);
  ASSERT_EQ(catalogue.pictures.size(), 1u);
  picture_image image;
  read_picture_image(catalogue, catalogue.pictures[0], &image);
  catalogue_close(&catalogue);
  std::vector<uint8_t> want(tim.pixels.begin(), tim.pixels.begin() + 5);
  want.resize(tim.pixels.size(), 0);
  EXPECT_EQ(image.indexes, want);
  EXPECT_EQ(image.colours, tim.tables[0]);
}

TEST_F(PictureImage, AnOddFourBitWidthEndsEachRowInIndexZero) {
  // ITEM's records: 16 colours, then 4-bit pixels; a hand-made catalogue
  // entry of width 5 over the first record's bytes.
  bytes record(32 + 3 * 2);
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(0x21 + 0x13 * i);
  const std::string path = archive("ITEM.DAT");
  write_archive(path, {{0, record}});
  archive_catalogue catalogue;
  read_catalogue(path, &catalogue);
  catalogue_picture p = catalogue.pictures[0];
  p.width = 5;
  p.height = 3;
  picture_image image;
  read_picture_image(catalogue, p, &image);
  catalogue_close(&catalogue);
  ASSERT_EQ(image.indexes.size(), 15u);
  for (int y = 0; y < 3; ++y) {
    SCOPED_TRACE(y);
    const uint8_t* row = image.row(y);
    const uint8_t b0 = record[32 + 2 * y], b1 = record[32 + 2 * y + 1];
    EXPECT_EQ(row[0], b0 & 15);
    EXPECT_EQ(row[1], b0 >> 4);
    EXPECT_EQ(row[2], b1 & 15);
    EXPECT_EQ(row[3], b1 >> 4);
    EXPECT_EQ(row[4], 0);
  }
}

}  // namespace
}  // namespace archive_test
