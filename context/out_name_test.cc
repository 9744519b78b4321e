#include "context/out_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "context/run_context.h"

struct out_name_case {
  const char* out_dir;
  const char* name;
  int number;
  const char* expected;
};

TEST(PictureName, NamesEveryPictureBehindItsOutputFolder) {
  const out_name_case cases[] = {
      {"OUT\\", "BG", -1, "OUT\\BG.bmp"},
      {"OUT\\", "BG", 0, "OUT\\BG00.bmp"},
      {"OUT\\", "BG", 183, "OUT\\BGb7.bmp"},
      {"OUT\\", "SAVELOAD", -1, "OUT\\SAVELOAD.bmp"},
      {"OUT\\", "SAVELOAD", 2, "OUT\\SAVELO02.bmp"},
      {"OUT\\", "HITO", 779, "OUT\\HITO30b.bmp"},
      {"OUT\\", "bg", 0, "OUT\\bg00.bmp"},      // the file system's letter case stays
      {"A:", "BG", 0, "A:BG00.bmp"},
      {"A:\\", "BG", 0, "A:\\BG00.bmp"},
      {".\\", "BG", 0, ".\\BG00.bmp"},
      {"a/b\\", "TITLE", -1, "a/b\\TITLE.bmp"},
      {"OUT\\", "SAVELOAD", 0x7fff, "OUT\\SAVELO7fff.bmp"},
      {"OUT\\", "SAVELOAD", 0x100, "OUT\\SAVELO100.bmp"},
      // Past 16 bits the number keeps its digits instead of wrapping onto picture 0.
      {"OUT\\", "SAVELOAD", 0x10000, "OUT\\SAVELO10000.bmp"},
      {"OUT\\", "", 1, "OUT\\01.bmp"},
  };
  for (const out_name_case& c : cases) {
    char name[out_name_max + 1];
    char path[out_path_size];
    picture_file_name(c.name, c.number, name);
    picture_path(c.out_dir, name, path);
    EXPECT_STREQ(path, c.expected) << c.name << " " << c.number;
  }
}

TEST(PictureName, AnotherFormatTakesItsExtension) {
  char name[out_name_max + 1];
  picture_file_name("TITLE", -1, name, ".png");
  EXPECT_STREQ(name, "TITLE.png");
  picture_file_name("SAVELOAD", 0x7fffffff, name, ".png");
  EXPECT_STREQ(name, "SAVELO7fffffff.png");
}

TEST(PictureName, EachNameReplacesTheLastInItsBuffer) {
  char name[out_name_max + 1];
  picture_file_name("SAVELOAD", -1, name);
  picture_file_name("SAVELOAD", 0x100, name);
  EXPECT_STREQ(name, "SAVELO100.bmp");
  picture_file_name("SAVELOAD", 1, name);
  EXPECT_STREQ(name, "SAVELO01.bmp");
}

TEST(PictureName, LongestNameFitsBehindTheLongestOutputDirectory) {
  char name[out_name_max + 1];
  picture_file_name("SAVELOAD", 0x7fffffff, name);
  EXPECT_STREQ(name, "SAVELO7fffffff.bmp");
  EXPECT_EQ(std::strlen(name), out_name_max);

  std::string dir(host_path_max - out_name_max - 2, 'd');
  dir += "\\";
  char path[out_path_size];
  picture_path(dir.c_str(), name, path);
  EXPECT_EQ(std::string(path), dir + "SAVELO7fffffff.bmp");
  EXPECT_LT(std::strlen(path), host_path_max);

  // An output folder as long as the run context holds still keeps the whole name.
  const std::string longest(out_dir_size - 1, 'e');
  picture_path(longest.c_str(), name, path);
  EXPECT_EQ(std::string(path), longest + name);
}
