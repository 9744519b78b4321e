#include "context/out_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

struct out_name_case {
  const char* out_dir;
  const char* name;
  int number;
  const char* expected;
};

TEST(MakeOutName, NamesEveryPicture) {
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
      {"OUT\\", "", 1, "OUT\\01.bmp"},
  };
  for (const out_name_case& c : cases) {
    out_name_reset();
    std::strcpy(out_path, c.out_dir);
    std::strcpy(in_name, c.name);
    make_out_name(c.number);
    EXPECT_STREQ(out_path, c.expected) << c.name << " " << c.number;
  }
}

TEST(MakeOutName, EachNameReplacesTheLast) {
  out_name_reset();
  std::strcpy(out_path, "OUT\\");
  std::strcpy(in_name, "SAVELOAD");
  make_out_name(-1);
  make_out_name(0x100);
  EXPECT_STREQ(out_path, "OUT\\SAVELO100.bmp");
  make_out_name(1);
  EXPECT_STREQ(out_path, "OUT\\SAVELO01.bmp");
  // Past 16 bits the number keeps its digits instead of wrapping onto picture 0.
  make_out_name(0x10000);
  EXPECT_STREQ(out_path, "OUT\\SAVELO10000.bmp");
}

TEST(MakeOutName, LongestNameFitsBehindTheLongestOutputDirectory) {
  out_name_reset();
  std::string dir(host_path_max - out_name_max - 2, 'd');
  dir += "\\";
  std::strcpy(out_path, dir.c_str());
  std::strcpy(in_name, "SAVELOAD");
  make_out_name(0x7fffffff);
  EXPECT_EQ(std::string(out_path), dir + "SAVELO7fffffff.bmp");
  EXPECT_LT(std::strlen(out_path), host_path_max);
}
