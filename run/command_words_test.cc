#include "run/command_words.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/console.h"

// What the user is told: the words as the console shows names (the line on
// standard error shows them so).
static std::string misplaced(const std::vector<const char*>& words) {
  return as_shown(misplaced_words(static_cast<int>(words.size()), words.data()), console_encoding::utf8);
}

TEST(MisplacedWords, WordsThatFitPass) {
  const std::vector<std::vector<const char*>> fitting = {
      {"game/*.DAT"}, {"game/*.DAT", "pics"}, {"-c", "game/*.DAT", "pics"}, {"-c"},
      {"game/BG.DAT", "-c"},  // a folder may be named "-c": looked up as the output folder
      {"/game/BG.DAT", "/c"},
  };
  for (const auto& words : fitting) EXPECT_EQ(misplaced(words), "") << words[0];
}

TEST(MisplacedWords, SayWhatIsWrongAsAUserWouldFixIt) {
  const struct {
    std::vector<const char*> words;
    const char* told;
  } cases[] = {
      // The shell expanded the pattern: its folder and shared extension, the output folder left out.
      {{"-c", "game/BG.DAT", "game/HITO.DAT", "game/ITEM.DAT", "game/JUKE.DAT", "pics"},
       "5 names given; quote the pattern: 'game/*.DAT'"},
      {{"game/BG.DAT", "game/HITO.DAT", "game/ITEM.DAT"}, "3 names given; quote the pattern: 'game/*.DAT'"},
      {{"BG.DAT", "hito.dat", "out"}, "3 names given; quote the pattern: '*.DAT'"},
      {{"in\\BG.DAT", "in\\TEL.TIM", "in\\X", "pics"}, "4 names given; quote the pattern: 'in\\*.*'"},
      {{"g/README", "g/TITLE", "g/X"}, "3 names given; quote the pattern: 'g/*'"},
      {{"it's/A.DAT", "it's/B.DAT", "it's/C.DAT"}, "3 names given; quote the pattern: 'it'\\''s/*.DAT'"},
      {{"g/\x1b[2J.DAT", "g/B.DAT", "g/C.DAT"}, "3 names given; quote the pattern: 'g/*.DAT'"},
      {{"g/A.DAT", "g/B.DAT", "g/C\x1b.DAT"}, "3 names given; quote the pattern: 'g/*.DAT'"},
      // The option after the names.
      {{"game/JUKE.DAT", "pics", "-c"}, "the option comes first: datvista -c game/JUKE.DAT pics"},
      {{"my game/JUKE.DAT", "pics", "/k"}, "the option comes first: datvista /k 'my game/JUKE.DAT' pics"},
      {{"\x1b.DAT", "pics", "-c"}, "the option comes first: datvista -c '?.DAT' pics"},
      // Two options.
      {{"-c", "-k"}, "-c -k: one option at most"},
      {{"-c", "-k", "game/*.DAT"}, "-c -k: one option at most"},
      {{"-c", "--help"}, "-c --help: one option at most"},
      {{"-c", "game/*.DAT", "pics", "-k"}, "-c -k: one option at most"},
  };
  for (const auto& c : cases) EXPECT_EQ(misplaced(c.words), c.told) << c.words[0];
}

TEST(OutDirHint, TheExpandedPatternOrTheOption) {
  const struct {
    const char* option;
    const char* pattern;
    const char* out_word;
    const char* hint;
  } cases[] = {
      {"-c", "game/BG.DAT", "game/HITO.DAT", "quote the pattern: 'game/*.DAT'"},
      {nullptr, "BG.DAT", "hito.dat", "quote the pattern: '*.DAT'"},
      {"-c", "game/*.DAT", "game/HITO.DAT", ""},  // quoted already
      {"-c", "game/BG.DAT", "notes.txt", ""},
      {"-c", "game/BG.DAT", "game/notes.txt", ""},
      {nullptr, "game/JUKE.DAT", "-c", "the option comes first: datvista -c game/JUKE.DAT"},
      {"-k", "game/JUKE.DAT", "-c", "-k -c: one option at most"},
  };
  for (const auto& c : cases) EXPECT_EQ(out_dir_hint(c.option, c.pattern, c.out_word), c.hint) << c.out_word;
}
