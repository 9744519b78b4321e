#include "platform/host/key_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/key_codes.h"

namespace {

// What the bytes after an ESC give: the keys, the ESC's first, as a reader
// that gives a byte left over back as the next key would see them.
std::vector<int> keys_of(const std::string& after_escape) {
  struct feed {
    const std::string& bytes;
    size_t at = 0;
  } f{after_escape};
  auto next = [](int, void* context) -> int {
    feed* f = static_cast<feed*>(context);
    return f->at < f->bytes.size() ? static_cast<unsigned char>(f->bytes[f->at++]) : -1;
  };
  std::vector<int> keys;
  int left_over = -1;
  keys.push_back(escape_read(next, &f, &left_over));
  if (left_over >= 0) keys.push_back(left_over);
  for (; f.at < after_escape.size(); ++f.at) keys.push_back(static_cast<unsigned char>(after_escape[f.at]));
  return keys;
}

TEST(EscapeSequences, TheUsualTerminalsKeys) {
  struct {
    const char* what;
    const char* after_escape;
    std::vector<int> keys;
  } cases[] = {
      {"xterm up", "[A", {key_up}},
      {"xterm down", "[B", {key_down}},
      {"xterm right", "[C", {key_right}},
      {"xterm left", "[D", {key_left}},
      {"application-mode arrows", "OA", {key_up}},
      {"application-mode left", "OD", {key_left}},
      {"xterm Home, End", "[H", {key_home}},
      {"xterm End", "[F", {key_end}},
      {"application-mode Home", "OH", {key_home}},
      {"application-mode End", "OF", {key_end}},
      {"VT220 Home", "[1~", {key_home}},
      {"VT220 End", "[4~", {key_end}},
      {"rxvt Home", "[7~", {key_home}},
      {"rxvt End", "[8~", {key_end}},
      {"Page Up", "[5~", {key_page_up}},
      {"Page Down", "[6~", {key_page_down}},
      {"Ctrl + right", "[1;5C", {key_right}},
      {"Shift + up", "[1;2A", {key_up}},
      {"Ctrl + Page Down", "[6;5~", {key_page_down}},
      {"rxvt Shift + up", "[a", {key_up}},
      {"rxvt Ctrl + left", "Od", {key_left}},
      {"rxvt Shift + Home", "[7$", {key_home}},
      {"rxvt Ctrl + Page Up", "[5^", {key_page_up}},
      // Other keys: one key, none of the above.
      {"F1", "OP", {key_special}},
      {"F5", "[15~", {key_special}},
      {"Insert", "[2~", {key_special}},
      {"Delete", "[3~", {key_special}},
      {"Linux console F1", "[[A", {key_special}},
      {"a numbered arrow", "[2A", {key_special}},
      {"a mouse report", "[<0;3;4M", {key_special}},
      {"an intermediate byte", "[1 q", {key_special}},
      {"overlong parameters", "[11111111111111111111~", {key_special}},
      // Where no sequence is.
      {"[ESC] alone", "", {key_escape}},
      {"[ESC], then a key", "x", {key_escape, 'x'}},
      {"[ESC] twice", "\x1b", {key_escape, key_escape}},
      {"a key right behind a sequence", "[Bs", {key_down, 's'}},
      {"a sequence cut short", "[1;", {key_special}},
      {"a sequence broken off by a control byte", "[1\r", {key_special, '\r'}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.after_escape), c.keys) << c.what;
}

}  // namespace
