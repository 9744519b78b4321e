#include "run/command_words.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/ascii.h"
#include "platform/host/console.h"

bool is_option_word(const char* word) {
  if (word[0] == '-') return true;
  return word[0] == '/' && (word[1] == 0 || word[2] == 0);
}

// A name's folder as typed: up to and including its last separator.
static std::string folder_of(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The extension of a name's last part, without its dot; empty for none.
static std::string extension_of(const std::string& name) {
  const std::string last = name.substr(folder_of(name).size());
  const size_t dot = last.rfind('.');
  return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

// Extensions are matched without regard to letter case, as the walk does.
static bool same_extension(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string shell_quoted(const std::string& word) {
  static const char plain[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:@%+=,-";
  if (!word.empty() && word.find_first_not_of(plain) == std::string::npos) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

// The base name of a name's last part: before the last dot of it.
static std::string base_of(const std::string& name) {
  const std::string last = name.substr(folder_of(name).size());
  return last.substr(0, last.rfind('.'));
}

// How many characters `a` and `b` begin with alike, without regard to
// letter case, as the walk matches them; a character that the console would
// not show as it is, or that a pattern reads as a wildcard, ends it.
static size_t common_start(const std::string& a, const std::string& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && ascii_lower(a[n]) == ascii_lower(b[n])) {
    const unsigned char c = static_cast<unsigned char>(a[n]);
    if (c < 0x20 || c == 0x7F || c == '*' || c == '?') break;
    ++n;
  }
  return n;
}

// The pattern that gave `given` (names in one folder, at least one): the
// folder, their base names' common beginning and "*" (the beginning alone
// where it is each base name whole and the extensions differ), and their
// shared extension, or ".*" where they differ. One name alone tells no
// beginning.
static std::string rebuilt_pattern(const std::vector<std::string>& given) {
  const std::string folder = folder_of(given[0]);
  const std::string first_base = base_of(given[0]);
  size_t start = given.size() > 1 ? first_base.size() : 0;
  bool mixed = false;
  for (const std::string& name : given) {
    start = std::min(start, common_start(first_base, base_of(name)));
    mixed = mixed || !same_extension(extension_of(name), extension_of(given[0]));
  }
  bool each_whole = true;
  for (const std::string& name : given) each_whole = each_whole && base_of(name).size() == start;
  std::string pattern = folder + first_base.substr(0, start);
  if (!each_whole || !mixed) pattern += '*';
  const std::string shared = extension_of(given[0]);
  if (mixed) {
    pattern += ".*";
  } else if (!shared.empty()) {
    pattern += '.';
    pattern += shared;
  }
  return pattern;
}

// Of `names`, those in the first one's folder, each once: a pattern's names
// share it, and the shell gives none twice.
static std::vector<std::string> in_first_folder(const std::vector<std::string>& names) {
  std::vector<std::string> given;
  for (const std::string& name : names)
    if (folder_of(name) == folder_of(names[0]) && std::find(given.begin(), given.end(), name) == given.end())
      given.push_back(name);
  return given;
}

std::string suggested_pattern(int count, const char* const* names) {
  // The last name is one of them only where it shares their extension (else
  // it is the output folder).
  const int before_last = count > 1 ? count - 1 : count;
  std::vector<std::string> given = in_first_folder(std::vector<std::string>(names, names + before_last));
  bool mixed = false;
  for (const std::string& name : given) mixed = mixed || !same_extension(extension_of(name), extension_of(given[0]));
  const std::string last = names[count - 1];
  if (count > 1 && !mixed && std::find(given.begin(), given.end(), last) == given.end() &&
      folder_of(last) == folder_of(given[0]) &&
      same_extension(extension_of(last), extension_of(given[0])))
    given.push_back(last);
  return shell_quoted(rebuilt_pattern(given));
}

// The words joined by blanks, each quoted for the shell.
static std::string command_of(const std::vector<const char*>& words) {
  std::string line;
  for (const char* word : words) {
    if (!line.empty()) line += ' ';
    line += shell_quoted(word);
  }
  return line;
}

std::string command_with_pattern(const std::vector<std::string>& lead, const std::vector<std::string>& names,
                                 const std::vector<std::string>& tail) {
  const std::string pattern = rebuilt_pattern(in_first_folder(names));
  std::vector<const char*> words;
  for (const std::string& word : lead) words.push_back(word.c_str());
  words.push_back(pattern.c_str());
  for (const std::string& word : tail) words.push_back(word.c_str());
  return command_of(words);
}

std::string expanded_pattern_hint(const std::vector<std::string>& lead, const std::vector<std::string>& names,
                                  const std::vector<std::string>& tail) {
  return std::to_string(names.size()) + " names given; quote the pattern: " + command_with_pattern(lead, names, tail);
}

std::string misplaced_words(int count, const char* const* words) {
  if (count < 1) return "";
  const bool option_first = is_option_word(words[0]);
  if (option_first && count >= 2 && is_option_word(words[1])) {
    return command_of({words[0], words[1]}) + ": one option at most";
  }
  if (count <= (option_first ? 3 : 2)) return "";
  // Too many words: those that look like options, and the names.
  std::vector<const char*> options, names;
  for (int i = 0; i < count; ++i) (is_option_word(words[i]) ? options : names).push_back(words[i]);
  if (options.size() >= 2) return command_of(options) + ": one option at most";
  if (options.size() == 1 && names.size() <= 2) {
    std::vector<const char*> fixed = {"datvista", options[0]};
    fixed.insert(fixed.end(), names.begin(), names.end());
    return "the option comes first: " + command_of(fixed);
  }
  return std::to_string(names.size()) + " names given; quote the pattern: " +
         suggested_pattern(static_cast<int>(names.size()), names.data());
}

std::string out_dir_hint(const char* option, const char* pattern, const char* out_word) {
  if (is_option_word(out_word)) {
    if (option) return command_of({option, out_word}) + ": one option at most";
    return "the option comes first: " + command_of({"datvista", out_word, pattern});
  }
  const std::string last = std::string(pattern).substr(folder_of(pattern).size());
  const bool expanded = last.find_first_of("*?") == std::string::npos && folder_of(pattern) == folder_of(out_word) &&
                        same_extension(extension_of(pattern), extension_of(out_word));
  if (!expanded) return "";
  const char* names[] = {pattern, out_word};
  return "quote the pattern: " + suggested_pattern(2, names);
}
