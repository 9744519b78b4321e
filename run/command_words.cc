#include "run/command_words.h"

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

std::string suggested_pattern(int count, const char* const* names) {
  const std::string folder = folder_of(names[0]);
  // The extensions of the names in the first one's folder: one shared, or
  // none among them, or several ("*").
  bool any = false, mixed = false;
  std::string shared;
  auto take = [&](const std::string& name) {
    const std::string ext = extension_of(name);
    if (!any) {
      shared = ext;
      any = true;
    } else if (!same_extension(ext, shared)) {
      mixed = true;
    }
  };
  const int before_last = count > 1 ? count - 1 : count;
  for (int i = 0; i < before_last; ++i) {
    if (folder_of(names[i]) == folder) take(names[i]);
  }
  // The last name counts only where it is one of them, not the output folder.
  const std::string last = names[count - 1];
  if (count > 1 && !mixed && folder_of(last) == folder && same_extension(extension_of(last), shared)) take(last);
  std::string pattern = folder;
  pattern += '*';
  if (mixed) {
    pattern += ".*";
  } else if (!shared.empty()) {
    pattern += '.';
    pattern += shared;
  }
  return shell_quoted(pattern);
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
