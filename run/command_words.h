#pragma once
#include <string>
#include <vector>

// The words of a command line as "[option] filename [outdir]" takes them, and
// the hints for the usual ways a shell or a hurried hand gets them wrong: a
// pattern the shell expanded into many names, an option after the names, two
// options. A hint is one line for standard error, without "datvista: ", its
// names as the console shows them.

// On DOS both "-" and "/" start the option word. On the host "/" also starts
// every absolute path, so a "/" word is the option only when it is at most
// two characters long ("/", "/c").
bool is_option_word(const char* word);

// What is wrong with the `count` words after the program's name: two option
// words first ("-c -k: one option at most"), or more words than an option, a
// pattern and an output folder ("5 names given; quote the pattern:
// 'game/*.DAT'", "the option comes first: datvista -c game/JUKE.DAT pics").
// Empty when the words fit.
std::string misplaced_words(int count, const char* const* words);

// The hint that follows the reason why the output folder `out_word` (as
// given) was refused: the quoting hint where it is a name like the pattern's
// (`pattern` holds no wildcard, and the two share their folder and
// extension: the shell expanded the pattern, "quote the pattern:
// 'game/*.DAT'"), the option's where the word is an option. `option` is the
// option word given first, or null. Empty when neither fits.
std::string out_dir_hint(const char* option, const char* pattern, const char* out_word);

// The pattern to suggest for names that the shell expanded from one, quoted
// for a POSIX shell: the names in the first one's folder (all of them but the
// last, which may be the output folder, and the last one too where it shares
// the folder and extension) give the folder as typed, the beginning their
// base names share without regard to letter case and "*", and the extension
// they share, or ".*" where they differ: 'sample/in/B*.DAT' from
// sample/in/BG.DAT and sample/in/BAR.DAT, 'game/*.DAT' where the base names
// begin with nothing alike (or one name alone is there), 'game/BG.*' from
// game/BG.DAT and game/BG.BAK.
std::string suggested_pattern(int count, const char* const* names);

// A command's line as it was meant where the shell expanded its pattern into
// `names` (all of them the pattern's): `lead` (the program and the words
// before the pattern), the pattern suggested_pattern rebuilds from them, then
// `tail` (the words after the pattern), each quoted for the shell and shown as
// the console shows names: "datvista --list 'game/B*.DAT'".
std::string command_with_pattern(const std::vector<std::string>& lead, const std::vector<std::string>& names,
                                 const std::vector<std::string>& tail);

// "5 names given; quote the pattern: " and that line.
std::string expanded_pattern_hint(const std::vector<std::string>& lead, const std::vector<std::string>& names,
                                  const std::vector<std::string>& tail);

// `word` as a POSIX shell takes it back: as it is where it holds nothing the
// shell would read, else in single quotes.
std::string shell_quoted(const std::string& word);

