// The Win32 host on real files, pipes and its own tables (run under Wine in
// CI): what the POSIX host's tests show of it, where Windows does it its own
// way.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/ending_win32.h"
#include "platform/host/host_win32.h"
#include "platform/host/key_codes.h"
#include "platform/host/keys_win32.h"
#include "platform/host/text_win32.h"

namespace {

std::string utf8(const std::wstring& wide) {
  std::string out;
  EXPECT_TRUE(utf8_of(wide, &out));
  return out;
}

std::wstring wide(const std::string& text) {
  std::wstring out;
  EXPECT_TRUE(wide_of(text, &out));
  return out;
}

// Removes a folder and all it holds (names in the long form).
void remove_tree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        remove_tree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

// A fresh folder of the test's own under the system's temporary folder, its
// name Japanese: every path the host is given has non-ASCII in it.
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    folder_ = std::wstring(temp) + L"datvista-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64()) + L"-\u30b2\u30fc\u30e0";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    dir_ = utf8(folder_);
  }
  void TearDown() override { remove_tree(long_form(folder_)); }

  std::string at(const std::string& name) const { return dir_ + "\\" + name; }

  void put(const std::string& name, const std::string& bytes) {
    HANDLE file = CreateFileW(wide(at(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }

  std::string read(const std::string& name) {
    int error = 0;
    FILE* in = system_.open_read(at(name).c_str(), &error);
    if (!in) return "<" + std::string(system_.error_text(error)) + ">";
    std::string bytes;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    std::fclose(in);
    return bytes;
  }

  // The folder's names, sorted, hidden ones too.
  std::vector<std::string> names() {
    std::vector<folder_entry> entries;
    int error = 0;
    EXPECT_TRUE(system_.list_folder(dir_.c_str(), &entries, &error)) << error;
    std::vector<std::string> out;
    for (const folder_entry& e : entries) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
  }

  bool hidden(const std::string& name) {
    return (GetFileAttributesW(wide(at(name)).c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
  }

  int make(const std::string& name, const std::string& bytes, whole_file* out, const create_rules& rules = {}) {
    if (int error = system_.create_whole(at(name).c_str(), rules, out)) return error;
    return system_.write(*out, bytes.data(), bytes.size());
  }

  std::wstring folder_;
  std::string dir_;
  win32_host system_;
};

}  // namespace

TEST(Win32Paths, DosFormPathsAsWindowsNamesThem) {
  struct {
    const char* dos;
    const wchar_t* windows;  // null: refused
    int error;
  } cases[] = {
      {"C:\\GAME\\BG.DAT", L"C:\\GAME\\BG.DAT", 0},
      {"c:/game/bg.dat", L"c:\\game\\bg.dat", 0},
      {"C:", L"C:", 0},
      {"\\\\server\\share\\BG.DAT", L"\\\\server\\share\\BG.DAT", 0},
      {"//server/share/BG.DAT", L"\\\\server\\share\\BG.DAT", 0},
      {"out\\pictures/", L"out\\pictures\\", 0},
      {"\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\\BG.DAT", L"\u30b2\u30fc\u30e0\\BG.DAT", 0},
      {"1:", nullptr, ENOENT},
      {"1:\\BG.DAT", nullptr, ENOENT},
      {"/:", nullptr, ENOENT},
      {"BG\xff.DAT", nullptr, ENOENT},
  };
  for (const auto& c : cases) {
    std::wstring out;
    int error = 0;
    EXPECT_EQ(win32_path(c.dos, &out, &error), c.windows != nullptr) << c.dos;
    if (c.windows) {
      EXPECT_EQ(out, c.windows) << c.dos;
    } else {
      EXPECT_EQ(error, c.error) << c.dos;
    }
  }
  std::wstring out;
  int error = 0;
  EXPECT_FALSE(win32_path(std::string(5000, 'a').c_str(), &out, &error));
  EXPECT_EQ(error, ENAMETOOLONG);
}

TEST(Win32Paths, FoldersAndNamesSplitAndJoin) {
  struct {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* name;
  } cases[] = {
      {L"BG.DAT", L".", L"BG.DAT"},          {L"C:BG.DAT", L"C:", L"BG.DAT"},
      {L"C:\\BG.DAT", L"C:\\", L"BG.DAT"},   {L"\\BG.DAT", L"\\", L"BG.DAT"},
      {L"out\\BG00.bmp", L"out", L"BG00.bmp"}, {L"\\\\server\\share\\BG.DAT", L"\\\\server\\share", L"BG.DAT"},
  };
  for (const auto& c : cases) {
    std::wstring folder, name;
    split_win32_path(c.path, &folder, &name);
    EXPECT_EQ(folder, c.folder) << utf8(c.path);
    EXPECT_EQ(name, c.name) << utf8(c.path);
    const std::wstring joined = join_win32_path(folder, name);
    EXPECT_EQ(joined, folder == L"." ? std::wstring(L".\\") + c.path : std::wstring(c.path));
  }
}

TEST(Win32Paths, LongPathsTakeTheLongForm) {
  const std::wstring deep = L"C:\\" + std::wstring(300, L'x') + L"\\BG.DAT";
  EXPECT_EQ(long_form(deep), L"\\\\?\\" + deep);
  const std::wstring unc = L"\\\\server\\share\\" + std::wstring(300, L'x');
  EXPECT_EQ(long_form(unc), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'x'));
  const std::wstring dotted = L"C:\\" + std::wstring(300, L'x') + L"\\..\\BG.DAT";
  EXPECT_EQ(long_form(dotted), L"\\\\?\\C:\\BG.DAT");
  EXPECT_EQ(long_form(L"C:\\GAME\\..\\BG.DAT"), L"C:\\GAME\\..\\BG.DAT");
}

TEST(Win32Errors, SystemCodesAsErrnoAndTheirWords) {
  struct {
    DWORD code;
    int error;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},  {ERROR_PATH_NOT_FOUND, ENOENT}, {ERROR_INVALID_DRIVE, ENOENT},
      {ERROR_ACCESS_DENIED, EACCES},   {ERROR_ALREADY_EXISTS, EEXIST}, {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_DISK_FULL, ENOSPC},       {ERROR_HANDLE_DISK_FULL, ENOSPC}, {ERROR_BROKEN_PIPE, EPIPE},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG}, {ERROR_DIRECTORY, ENOTDIR}, {ERROR_CRC, EIO},
  };
  for (const auto& c : cases) EXPECT_EQ(errno_of_win32(c.code), c.error) << c.code;
  win32_host system;
  EXPECT_STREQ(system.error_text(ENOENT), "No such file or directory");
  EXPECT_STREQ(system.error_text(ENOSPC), "No space left on device");
  EXPECT_STREQ(system.error_text(EEXIST), "is the archive being read");
}

TEST(Win32Keys, ConsoleKeysAsTheProgramsCodes) {
  struct {
    uint16_t virtual_key;
    uint32_t character;
    std::vector<int> keys;
  } cases[] = {
      {VK_UP, 0, {key_up}},          {VK_DOWN, 0, {key_down}},        {VK_LEFT, 0, {key_left}},
      {VK_RIGHT, 0, {key_right}},    {VK_HOME, 0, {key_home}},        {VK_END, 0, {key_end}},
      {VK_PRIOR, 0, {key_page_up}},  {VK_NEXT, 0, {key_page_down}},   {VK_ESCAPE, 27, {key_escape}},
      {'S', 's', {'s'}},             {VK_RETURN, '\r', {'\r'}},       {VK_BACK, 8, {key_backspace}},
      {VK_F1, 0, {key_special}},     {VK_DELETE, 0, {key_special}},   {VK_SHIFT, 0, {}},
      {VK_CONTROL, 0, {}},           {0, 0xE4, {0xC3, 0xA4}},         {0, 0x30B2, {0xE3, 0x82, 0xB2}},
      {0, 0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
  };
  for (const auto& c : cases) {
    int keys[4];
    const int count = console_keys(c.virtual_key, c.character, keys);
    EXPECT_EQ(std::vector<int>(keys, keys + count), c.keys) << c.virtual_key << " " << c.character;
  }
}

TEST(Win32Console, CodesetOfTheLocaleVariables) {
  EXPECT_EQ(codeset_of_locale("ja_JP.SJIS"), "SJIS");
  EXPECT_EQ(codeset_of_locale("ja_JP.SJIS@mod"), "SJIS");
  EXPECT_EQ(codeset_of_locale("C.UTF-8"), "UTF-8");
  EXPECT_EQ(codeset_of_locale("ja_JP"), "");
}

// Standard handles swapped for a pipe's ends while a test runs.
class swapped_handle {
 public:
  swapped_handle(DWORD which, HANDLE with) : which_(which), before_(GetStdHandle(which)) { SetStdHandle(which, with); }
  ~swapped_handle() { SetStdHandle(which_, before_); }

 private:
  DWORD which_;
  HANDLE before_;
};

TEST(Win32Console, RedirectedOutputIsTheBytesAsTheyAre) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 1 << 16));
  {
    swapped_handle out(STD_OUTPUT_HANDLE, write_end);
    win32_host system;
    EXPECT_EQ(system.console_of(1), console_kind::redirected);
    const std::string text = "BG.DAT\n\x8f\x49\x97\xb9\r\n";  // no line ending changed, Shift-JIS left alone
    system.write_console(1, text.data(), text.size(), false);
    system.flush_console();
    CloseHandle(write_end);
    char got[64];
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(read_end, got, sizeof got, &n, nullptr));
    EXPECT_EQ(std::string(got, n), text);
  }
  CloseHandle(read_end);
}

TEST(Win32Console, RedirectedOutputTakesTheLocaleOfTheEnvironment) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 1 << 16));
  {
    swapped_handle out(STD_OUTPUT_HANDLE, write_end);
    win32_host system;
    _wputenv_s(L"LC_ALL", L"ja_JP.SJIS");
    EXPECT_EQ(system.locale_codeset(), "SJIS");
    _wputenv_s(L"LC_ALL", L"");
    _wputenv_s(L"LC_CTYPE", L"");
    _wputenv_s(L"LANG", L"C.UTF-8");
    EXPECT_EQ(system.locale_codeset(), "UTF-8");
  }
  CloseHandle(write_end);
  CloseHandle(read_end);
}

TEST(Win32Environment, ValuesAsUtf8) {
  _wputenv_s(L"DATVISTA_TEST_VALUE", L"\u30b2\u30fc\u30e0");
  win32_host system;
  ASSERT_NE(system.environment("DATVISTA_TEST_VALUE"), nullptr);
  EXPECT_STREQ(system.environment("DATVISTA_TEST_VALUE"), "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0");
  EXPECT_EQ(system.environment("DATVISTA_TEST_NOT_SET"), nullptr);
}

TEST(Win32Keys, APipeIsAScriptWithItsSequencesAsOneKey) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 1 << 16));
  const std::string script = "s\x1b[A\x1bq";
  DWORD written = 0;
  WriteFile(write_end, script.data(), static_cast<DWORD>(script.size()), &written, nullptr);
  CloseHandle(write_end);
  {
    swapped_handle in(STD_INPUT_HANDLE, read_end);
    win32_keys keys;
    EXPECT_EQ(keys.source(), key_source::script);
    std::vector<int> got;
    for (int i = 0; i < 10 && !keys.ended(); ++i) {
      const int key = keys.poll();
      if (key >= 0) got.push_back(key);
    }
    // A lone ESC followed by a character is [ESC], then that character.
    EXPECT_EQ(got, (std::vector<int>{'s', key_up, key_escape, 'q'}));
    EXPECT_TRUE(keys.ended());

    win32_keys converting;
    converting.terminal_only();
    EXPECT_EQ(converting.source(), key_source::ended);
  }
  CloseHandle(read_end);
}

TEST_F(Win32Files, AWholeFileIsPlacedWholeBinaryAndNotHidden) {
  // Bytes that a text mode would change: CR LF, a lone LF, Ctrl-Z.
  const std::string bytes = std::string("BM\r\n\n\x1a", 6) + std::string("\0\xff", 2);
  whole_file made;
  ASSERT_EQ(make("BG00.bmp", bytes, &made), 0);
  int error = 0;
  ASSERT_EQ(system_.commit(made, &error), commit_end::placed);
  EXPECT_EQ(read("BG00.bmp"), bytes);
  EXPECT_FALSE(hidden("BG00.bmp"));
  EXPECT_EQ(names(), std::vector<std::string>{"BG00.bmp"});
}

TEST_F(Win32Files, ACommitReplacesAnOldFile) {
  put("BG00.bmp", "old");
  whole_file made;
  ASSERT_EQ(make("BG00.bmp", "new", &made), 0);
  int error = 0;
  EXPECT_EQ(system_.commit(made, &error), commit_end::placed);
  EXPECT_EQ(read("BG00.bmp"), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"BG00.bmp"});
}

TEST_F(Win32Files, WhatIsNotCommittedLeavesNothing) {
  put("BG00.bmp", "old");
  whole_file made;
  ASSERT_EQ(make("BG00.bmp", "new", &made), 0);
  EXPECT_EQ(names().size(), 2u);  // the hidden file beside it
  system_.discard(made);
  EXPECT_EQ(names(), std::vector<std::string>{"BG00.bmp"});
  EXPECT_EQ(read("BG00.bmp"), "old");

  // A folder under the name is refused before anything is written.
  CreateDirectoryW(wide(at("BG01.bmp")).c_str(), nullptr);
  EXPECT_EQ(make("BG01.bmp", "new", &made), EISDIR);
  EXPECT_EQ(names(), (std::vector<std::string>{"BG00.bmp", "BG01.bmp"}));

  // One that comes while the file is written: the commit does not place it.
  ASSERT_EQ(make("BG02.bmp", "new", &made), 0);
  CreateDirectoryW(wide(at("BG02.bmp")).c_str(), nullptr);
  int error = 0;
  EXPECT_EQ(system_.commit(made, &error), commit_end::not_placed);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(names(), (std::vector<std::string>{"BG00.bmp", "BG01.bmp", "BG02.bmp"}));
}

TEST_F(Win32Files, TheArchiveReadAndTheReservedFileAreNeverReplaced) {
  put("BG.DAT", "archive");
  entry_facts archive;
  int error = 0;
  ASSERT_TRUE(system_.facts(at("BG.DAT").c_str(), true, &archive, &error));
  create_rules rules;
  rules.keep = &archive.id;
  whole_file made;
  // By another spelling of its name too: Windows names are one in any case.
  EXPECT_EQ(system_.create_whole((dir_ + "/bg.dat").c_str(), rules, &made), EEXIST);
  // And under another name of the same file, in another folder.
  CreateDirectoryW(wide(at("new")).c_str(), nullptr);
  ASSERT_TRUE(CreateHardLinkW(wide(at("new\\BG.DAT")).c_str(), wide(at("BG.DAT")).c_str(), nullptr));
  EXPECT_EQ(system_.create_whole(at("new\\BG.DAT").c_str(), rules, &made), EEXIST);
  EXPECT_EQ(system_.create_whole(at("BG00.bmp").c_str(), rules, &made), 0);
  system_.discard(made);
  DeleteFileW(wide(at("new\\BG.DAT")).c_str());
  RemoveDirectoryW(wide(at("new")).c_str());

  system_.reserve(at("TRACE.TXT").c_str(), "is the trace file");
  EXPECT_EQ(system_.create_whole(at("trace.txt").c_str(), {}, &made), host_error_reserved);
  EXPECT_STREQ(system_.error_text(host_error_reserved), "is the trace file");
  system_.reserve(nullptr, nullptr);
  EXPECT_EQ(read("BG.DAT"), "archive");
  EXPECT_EQ(names(), std::vector<std::string>{"BG.DAT"});
}

TEST_F(Win32Files, FactsTellIdentityKindAndSize) {
  put("BG.DAT", "12345");
  put("HITO.DAT", "1");
  entry_facts a, b, c, d;
  int error = 0;
  ASSERT_TRUE(system_.facts(at("BG.DAT").c_str(), true, &a, &error));
  ASSERT_TRUE(system_.facts((dir_ + "/./bg.dat").c_str(), true, &b, &error));
  ASSERT_TRUE(system_.facts(at("HITO.DAT").c_str(), true, &c, &error));
  EXPECT_EQ(a.kind, entry_kind::regular);
  EXPECT_EQ(a.size, 5);
  EXPECT_NE(a.id.index, 0u);
  EXPECT_EQ(a.id, b.id);
  EXPECT_NE(a.id, c.id);
  EXPECT_GT(a.modified_ns, 1500000000LL * 1000000000LL);
  FILE* open = system_.open_read(at("BG.DAT").c_str(), &error);
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(system_.facts_of(open, &d));
  EXPECT_EQ(d.id, a.id);
  std::fclose(open);

  ASSERT_TRUE(system_.facts(dir_.c_str(), true, &d, &error));
  EXPECT_EQ(d.kind, entry_kind::folder);
  ASSERT_TRUE(system_.facts("NUL", true, &d, &error));
  EXPECT_EQ(d.kind, entry_kind::char_device);
  EXPECT_FALSE(system_.facts(at("MISSING.DAT").c_str(), true, &d, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(system_.facts("1:\\BG.DAT", true, &d, &error));
  EXPECT_EQ(error, ENOENT);
}

TEST_F(Win32Files, ASeekBeforeTheStartLeavesTheStreamWhereItWas) {
  put("BG.DAT", std::string(10000, 'x'));
  int error = 0;
  FILE* in = system_.open_read(at("BG.DAT").c_str(), &error);
  ASSERT_NE(in, nullptr);
  char buffer[100];
  ASSERT_EQ(system_.seek_file(in, 5000, SEEK_SET), 0);
  ASSERT_EQ(std::fread(buffer, 1, sizeof buffer, in), sizeof buffer);
  for (const auto& [offset, origin] : {std::pair{-1, SEEK_SET}, {-5101, SEEK_CUR}, {-10001, SEEK_END}}) {
    EXPECT_EQ(system_.seek_file(in, offset, origin), -1) << offset << " " << origin;
    EXPECT_EQ(system_.tell_file(in), 5100) << offset << " " << origin;
  }
  EXPECT_EQ(system_.seek_file(in, 20000, SEEK_END), 0);  // past the end, as POSIX allows
  EXPECT_EQ(system_.tell_file(in), 30000);
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 0u);
  std::fclose(in);
}

TEST_F(Win32Files, FoldersListInUtf8AndRefuseWhatIsNoFolder) {
  put("\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.DAT", "x");
  CreateDirectoryW(wide(at("sub")).c_str(), nullptr);
  std::vector<folder_entry> entries;
  int error = 0;
  ASSERT_TRUE(system_.list_folder((dir_ + "/").c_str(), &entries, &error));
  ASSERT_EQ(entries.size(), 2u);
  std::sort(entries.begin(), entries.end(), [](const folder_entry& x, const folder_entry& y) { return x.name < y.name; });
  EXPECT_EQ(entries[0].name, "sub");
  EXPECT_EQ(entries[0].kind, entry_kind::folder);
  EXPECT_EQ(entries[1].name, "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.DAT");
  EXPECT_EQ(entries[1].kind, entry_kind::regular);
  EXPECT_FALSE(system_.list_folder(at("\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.DAT").c_str(), &entries, &error));
  EXPECT_EQ(error, ENOTDIR);
  EXPECT_FALSE(system_.list_folder(at("missing").c_str(), &entries, &error));
  EXPECT_EQ(error, ENOENT);
}

TEST_F(Win32Files, FilesPastMaxPathAreMadeReadAndListed) {
  std::wstring deep = folder_;
  std::string deep_dos = dir_;
  while (deep.size() < 400) {
    deep += L"\\" + std::wstring(60, L'd');
    deep_dos += "/" + std::string(60, 'd');
    ASSERT_TRUE(CreateDirectoryW(long_form(deep).c_str(), nullptr));
  }
  whole_file made;
  const std::string path = deep_dos + "/BG00.bmp";
  ASSERT_EQ(system_.create_whole(path.c_str(), {}, &made), 0);
  ASSERT_EQ(system_.write(made, "BM", 2), 0);
  int error = 0;
  ASSERT_EQ(system_.commit(made, &error), commit_end::placed);
  entry_facts facts;
  ASSERT_TRUE(system_.facts(path.c_str(), true, &facts, &error));
  EXPECT_EQ(facts.size, 2);
  std::vector<folder_entry> entries;
  ASSERT_TRUE(system_.list_folder(deep_dos.c_str(), &entries, &error));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "BG00.bmp");
}

TEST_F(Win32Files, ASetIsPlacedTogetherOrNotAtAll) {
  put("BG.DAT", "old bg");
  put("HITO.DAT", "old hito");
  whole_file first, second;
  ASSERT_EQ(make("BG.DAT", "new bg", &first), 0);
  ASSERT_EQ(make("HITO.DAT", "new hito", &second), 0);
  whole_file* both[] = {&first, &second};
  ASSERT_TRUE(system_.commit_together(both).done);
  EXPECT_EQ(read("BG.DAT"), "new bg");
  EXPECT_EQ(read("HITO.DAT"), "new hito");
  EXPECT_EQ(names(), (std::vector<std::string>{"BG.DAT", "HITO.DAT"}));

  // The second cannot be placed (a folder took its name meanwhile): the
  // first is put back.
  ASSERT_EQ(make("BG.DAT", "newer bg", &first), 0);
  ASSERT_EQ(make("ITEM.DAT", "item", &second), 0);
  CreateDirectoryW(wide(at("ITEM.DAT")).c_str(), nullptr);
  const together_report report = system_.commit_together(both);
  EXPECT_FALSE(report.done);
  EXPECT_EQ(report.failed, 1u);
  EXPECT_EQ(report.error, EISDIR);
  EXPECT_EQ(report.in_place, 1u);
  EXPECT_EQ(report.not_put_back, 0u);
  EXPECT_EQ(read("BG.DAT"), "new bg");
  EXPECT_EQ(names(), (std::vector<std::string>{"BG.DAT", "HITO.DAT", "ITEM.DAT"}));
}

TEST_F(Win32Files, TheEndFromOutsideRemovesHeldFilesThenRunsTheHooks) {
  whole_file made;
  ASSERT_EQ(make("BG00.bmp", "half", &made), 0);
  static std::vector<int> ran;
  ran.clear();
  system_.on_ending([](void*) { ran.push_back(1); }, nullptr);
  system_.on_ending([](void*) { ran.push_back(2); }, nullptr);
  EXPECT_TRUE(ending_run_for_event(CTRL_C_EVENT));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // Removed; its name goes with the last handle, which the process's end closes.
  CloseHandle(made.state->handle);
  made.state->handle = nullptr;
  EXPECT_TRUE(names().empty());
  // Once the end came, no file is made and no step begins.
  whole_file late;
  EXPECT_EQ(system_.create_whole(at("BG01.bmp").c_str(), {}, &late), EINTR);
  EXPECT_FALSE(system_.step_begin());
  ending_forget_end();
  system_.discard(made);
  EXPECT_TRUE(system_.step_begin());
  system_.step_end();
  EXPECT_TRUE(names().empty());
}

TEST_F(Win32Files, AFolderIsHeldByOneRunAtATime) {
  folder_lock first, second;
  ASSERT_EQ(system_.hold_folder(dir_.c_str(), &first), 0);
  win32_host other;
  EXPECT_EQ(other.hold_folder(dir_.c_str(), &second), EWOULDBLOCK);
  system_.release_folder(first);
  ASSERT_EQ(other.hold_folder(dir_.c_str(), &second), 0);
  other.release_folder(second);
  EXPECT_TRUE(names().empty());
}

TEST_F(Win32Files, ALogIsWrittenAsItGoesAndCutBack) {
  log_file log;
  ASSERT_EQ(system_.open_log(at("frames.tsv").c_str(), true, &log), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"frames.tsv"});
  ASSERT_EQ(system_.write_log(log, "1\tBG00\n2\tBG", 11, false), 0);
  EXPECT_EQ(read("frames.tsv"), "1\tBG00\n2\tBG");
  ASSERT_EQ(system_.cut_log(log, 7), 0);
  ASSERT_EQ(system_.close_log(log), 0);
  EXPECT_EQ(read("frames.tsv"), "1\tBG00\n");
  EXPECT_FALSE(hidden("frames.tsv"));
}
