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
      // What the names begin with alike, without regard to case, up to a
      // character the console or a pattern would not take as it is.
      {{"-c", "sample/in/BG.DAT", "sample/in/BAR.DAT", "out"}, "3 names given; quote the pattern: 'sample/in/B*.DAT'"},
      {{"sample/in/BG.DAT", "sample/in/BAR.DAT", "sample/in/bj.dat"}, "3 names given; quote the pattern: 'sample/in/B*.DAT'"},
      {{"TITLE.DAT", "title2.dat", "TITLE3.DAT"}, "3 names given; quote the pattern: 'TITLE*.DAT'"},
      {{"g/BG.DAT", "g/BG.BAK", "out"}, "3 names given; quote the pattern: 'g/BG.*'"},
      {{"g/AB\x1bX.DAT", "g/AB\x1bY.DAT", "g/AB\x1bZ.DAT"}, "3 names given; quote the pattern: 'g/AB*.DAT'"},
      {{"-k", "g/A*B.DAT", "g/A*C.DAT", "out"}, "3 names given; quote the pattern: 'g/A*.DAT'"},
      {{"g/BG.DAT", "more", "out"}, "3 names given; quote the pattern: 'g/*.DAT'"},  // one name tells no beginning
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
      {"-c", "sample/in/BAR.DAT", "sample/in/BG.DAT", "quote the pattern: 'sample/in/B*.DAT'"},
      {"-c", "in/CONFIG.DAT", "in/CONFIG.DAT", "quote the pattern: 'in/*.DAT'"},  // the same name twice
      {nullptr, "BG.DAT", "hito.dat", "quote the pattern: '*.DAT'"},
      {"-c", "game/*.DAT", "game/HITO.DAT", ""},  // quoted already
      {"-c", "game/BG.DAT", "notes.txt", ""},
      {"-c", "game/BG.DAT", "game/notes.txt", ""},
      {nullptr, "game/JUKE.DAT", "-c", "the option comes first: datvista -c game/JUKE.DAT"},
      {"-k", "game/JUKE.DAT", "-c", "-k -c: one option at most"},
  };
  for (const auto& c : cases) EXPECT_EQ(out_dir_hint(c.option, c.pattern, c.out_word), c.hint) << c.out_word;
}

// Every command that takes a pattern says how it was meant, its other words
// kept: the listing's and --put's usage lines give the whole command.
TEST(CommandWithPattern, TheCommandAsItWasMeant) {
  const struct {
    std::vector<std::string> lead;
    std::vector<std::string> names;
    std::vector<std::string> tail;
    const char* told;
  } cases[] = {
      {{"datvista", "--list"}, {"game/BG.DAT", "game/BJ.DAT"}, {},
       "2 names given; quote the pattern: datvista --list 'game/B*.DAT'"},
      {{"datvista", "--list", "--json"}, {"g/README", "g/TITLE.DAT"}, {},
       "2 names given; quote the pattern: datvista --list --json 'g/*.*'"},
      {{"datvista", "--put"}, {"in/ITEM.DAT", "in/IT.DAT", "in/JUKE.DAT"}, {"my pictures", "new"},
       "3 names given; quote the pattern: datvista --put 'in/*.DAT' 'my pictures' new"},
      {{"datvista", "--put"}, {"in/SLIDE1.DAT", "in/SLOT.DAT"}, {"p\x1b", "new"},
       "2 names given; quote the pattern: datvista --put 'in/SL*.DAT' 'p?' new"},
  };
  // As the line on standard error shows it.
  for (const auto& c : cases)
    EXPECT_EQ(as_shown(expanded_pattern_hint(c.lead, c.names, c.tail), console_encoding::utf8), c.told) << c.told;
}
