#include "put/picture_names.h"

#include <algorithm>

#include "platform/host/ascii.h"

namespace {

std::string lowered(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool ends_with(const std::string& text, const char* end) {
  const size_t n = std::char_traits<char>::length(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// A lower-case name without its ending: ".bmp" or ".png" where it has one,
// else its last extension. `picture_ending` says which it was.
std::string stem_of(const std::string& lower, bool* picture_ending) {
  *picture_ending = ends_with(lower, ".bmp") || ends_with(lower, ".png");
  if (*picture_ending) return lower.substr(0, lower.size() - 4);
  const size_t dot = lower.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? lower : lower.substr(0, dot);
}

// At most one character put in, left out or changed.
bool one_edit_apart(const std::string& a, const std::string& b) {
  if (a.size() > b.size() + 1 || b.size() > a.size() + 1) return false;
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (a.size() == b.size()) return a.compare(i + (i < a.size()), std::string::npos, b, i + (i < b.size()), std::string::npos) == 0;
  const std::string& longer = a.size() > b.size() ? a : b;
  const std::string& shorter = a.size() > b.size() ? b : a;
  return longer.compare(i + 1, std::string::npos, shorter, i, std::string::npos) == 0;
}

// The picture of `archive` that `stem` may mean: the longest one whose name
// it begins with, else one a character apart; -1 for none.
int near_picture(const archive_names& archive, const std::string& stem) {
  int best = -1;
  size_t best_length = 0;
  for (size_t i = 0; i < archive.pictures.size(); ++i) {
    bool ending;
    const std::string picture = stem_of(lowered(archive.pictures[i]), &ending);
    if (stem.compare(0, picture.size(), picture) == 0 && picture.size() > best_length) {
      best = static_cast<int>(i);
      best_length = picture.size();
    }
  }
  if (best >= 0) return best;
  for (size_t i = 0; i < archive.pictures.size(); ++i) {
    bool ending;
    if (one_edit_apart(stem, stem_of(lowered(archive.pictures[i]), &ending))) return static_cast<int>(i);
  }
  return -1;
}

// The picture of `archive` whose name is `stem`, whatever the ending; -1 for none.
int picture_named(const archive_names& archive, const std::string& stem) {
  for (size_t i = 0; i < archive.pictures.size(); ++i) {
    bool ending;
    if (stem_of(lowered(archive.pictures[i]), &ending) == stem) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void index_folder(picture_folder& folder, std::string dir, std::vector<folder_entry> entries) {
  folder.dir = std::move(dir);
  folder.entries = std::move(entries);
  folder.taken.assign(folder.entries.size(), false);
  folder.by_name.clear();
  for (size_t i = 0; i < folder.entries.size(); ++i) folder.by_name[lowered(folder.entries[i].name)].push_back(i);
}

std::vector<picture_offer> offer_pictures(picture_folder& folder, const std::vector<std::string>& pictures) {
  std::vector<picture_offer> offers(pictures.size());
  for (size_t p = 0; p < pictures.size(); ++p) {
    bool ending;
    const std::string stem = stem_of(lowered(pictures[p]), &ending);
    std::vector<size_t> found;
    for (const char* end : {".bmp", ".png"}) {
      const auto at = folder.by_name.find(stem + end);
      if (at != folder.by_name.end()) found.insert(found.end(), at->second.begin(), at->second.end());
    }
    for (size_t k = 0; k < found.size(); ++k) {
      folder.taken[found[k]] = true;
      const std::string path = folder.dir + "/" + folder.entries[found[k]].name;
      if (k == 0) offers[p].path = path;
      else offers[p].others.push_back(path);
    }
  }
  return offers;
}

std::string picture_prefix(const char* base_name, bool lone_picture) {
  const std::string base = base_name;
  return lone_picture ? base : base.substr(0, 6);
}

void tell_files_not_taken(const picture_folder& folder, const std::vector<archive_names>& archives,
                          std::vector<put_problem>& problems, std::vector<std::string>& foreign) {
  for (size_t i = 0; i < folder.entries.size(); ++i) {
    const folder_entry& entry = folder.entries[i];
    if (folder.taken[i] || entry.kind == entry_kind::folder || entry.name.empty() || entry.name[0] == '.') continue;
    const std::string lower = lowered(entry.name);
    bool picture_ending = false;
    const std::string stem = stem_of(lower, &picture_ending);
    const std::string path = folder.dir + "/" + entry.name;
    bool told = false;
    for (const archive_names& archive : archives) {
      if (lower.compare(0, archive.prefix.size(), lowered(archive.prefix)) != 0) continue;
      if (!picture_ending) {
        const int named = picture_named(archive, stem);
        if (named < 0) continue;
        const std::string picture = archive.pictures[static_cast<size_t>(named)];
        const std::string base = picture.substr(0, picture.size() - 4);
        problems.push_back(put_problem{path, "not read: the file of " + base + " is " + base + ".bmp or " + base +
                                                 ".png (BMP or PNG)"});
        told = true;
        break;
      }
      std::string reason = "no picture of that name in " + archive.archive;
      const int near = near_picture(archive, stem);
      if (near >= 0) {
        const std::string& picture = archive.pictures[static_cast<size_t>(near)];
        reason += " (" + picture.substr(0, picture.size() - 4) + (ends_with(lower, ".png") ? ".png" : ".bmp") + "?)";
      }
      problems.push_back(put_problem{path, reason});
      told = true;
      break;
    }
    if (!told && picture_ending) foreign.push_back(entry.name);
  }
}
