#include "platform/host/dos_path.h"

#include "platform/host/host_posix.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <string>

struct split_case {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(SplitPath, SplitsAsDosDoes) {
  const split_case cases[] = {
      {"BG.DAT", "", "", "BG", ".DAT"},
      {"C:\\GAME\\*.DAT", "C:", "\\GAME\\", "*", ".DAT"},
      {"a/b\\c.d", "", "a/b\\", "c", ".d"},
      {"  x.dat", "", "", "x", ".dat"},           // leading blanks skipped
      {"SAVELOADX.DATA", "", "", "SAVELOAD", ".DAT"},  // cut to 8 and 4
      {"BG", "", "", "BG", ""},
      {".DAT", "", "", "", ".DAT"},
      {"a.b.c", "", "", "a.b", ".c"},              // extension from the last dot
      {"dir.x/name", "", "dir.x/", "name", ""},    // dots of the directory do not count
      {"A:", "A:", "", "", ""},
      {"1:x", "", "", "1:x", ""},                  // only a letter makes a drive
      {"/abs/", "", "/abs/", "", ""},
  };
  for (const split_case& c : cases) {
    path_parts parts;
    ASSERT_TRUE(split_path(c.path, &parts)) << c.path;
    EXPECT_STREQ(parts.drive, c.drive) << c.path;
    EXPECT_STREQ(parts.dir, c.dir) << c.path;
    EXPECT_STREQ(parts.name, c.name) << c.path;
    EXPECT_STREQ(parts.ext, c.ext) << c.path;
  }
}

TEST(SplitPath, KeepsLongDirectoriesWholeAndRefusesTooLongOnes) {
  static path_parts parts;
  std::string longest(host_path_max - 2, 'd');
  longest += "/x.dat";
  ASSERT_TRUE(split_path(longest.c_str(), &parts));
  EXPECT_EQ(std::string(parts.dir).size(), host_path_max - 1);

  std::string too_long(host_path_max - 1, 'd');
  too_long += "/x.dat";
  EXPECT_FALSE(split_path(too_long.c_str(), &parts));
  EXPECT_STREQ(parts.dir, "");
  EXPECT_STREQ(parts.name, "");
}

// What a DOS-form path names on the POSIX host (the Win32 host's own tests
// say what it names on Windows).
#ifndef _WIN32
TEST(PosixPath, TurnsBackslashesAndRefusesDrivesAndOverlongPaths) {
  std::string out;
  int error = 0;
  ASSERT_TRUE(posix_path("OUT\\BG00.bmp", &out, &error));
  EXPECT_EQ(out, "OUT/BG00.bmp");
  ASSERT_TRUE(posix_path("/tmp/a", &out, &error));
  EXPECT_EQ(out, "/tmp/a");
  // Every drive word of two characters names no host file.
  for (const char* drive : {"A:BG00.bmp", "c:\\x", "1:BG00.bmp", ".:x", "/:x", ":::"}) {
    error = 0;
    EXPECT_FALSE(posix_path(drive, &out, &error)) << drive;
    EXPECT_EQ(error, ENOENT) << drive;
  }
  EXPECT_TRUE(posix_path("./A:BG.DAT", &out, &error)) << "a host name holding a colon";
  EXPECT_TRUE(posix_path(std::string(host_path_max - 1, 'x').c_str(), &out, &error));
  error = 0;
  EXPECT_FALSE(posix_path(std::string(host_path_max, 'x').c_str(), &out, &error));
  EXPECT_EQ(error, ENAMETOOLONG);
}
#endif
