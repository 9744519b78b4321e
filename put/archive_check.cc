#include "put/archive_check.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <utility>

#include "context/out_name.h"
#include "put/mapping.h"
#include "put/pack.h"
#include "put/shared_table.h"

namespace {

// A picture that has a file, with what the archive holds of it.
struct member {
  int picture = 0;  // in the catalogue
  picture_file file;
  std::vector<uint8_t> pixel_bytes;  // as the archive holds them, zero past its end
  std::vector<uint8_t> table_bytes;
  std::vector<uint8_t> indexes;
  std::vector<uint16_t> table;
  stored_picture stored;
  mapped_picture mapped;
  std::vector<uint8_t> entries;  // the entries its new colours take
  bool loaded = false;
  bool taken = false;
};

// What a file taken shows, to tell whether its picture shows it once every
// file's changes are in: the table as the file shows it and, where other
// pictures share its pixels, its indexes.
struct shown_by_file {
  std::vector<uint16_t> table;
  std::vector<uint8_t> indexes;  // empty where no other picture shows its pixels
};

// What the check of one archive keeps while it goes.
struct archive_work {
  const archive_catalogue& catalogue;
  const original_reader& read_original;
  const std::vector<picture_offer>& offers;
  const picture_reader& read_file;
  std::vector<bool> refused;
  change_gathering gathering;
  archive_check& out;
  std::vector<put_problem>& problems;
  std::map<int, shown_by_file> shown;  // by picture
};

void refuse(archive_work& work, int picture, std::string reason) {
  work.problems.push_back(put_problem{work.offers[static_cast<size_t>(picture)].path, std::move(reason)});
  if (!work.refused[static_cast<size_t>(picture)]) ++work.out.refused;
  work.refused[static_cast<size_t>(picture)] = true;
}

// The last part of a DOS-form path.
std::string file_part(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string name_of(const archive_work& work, int picture) {
  char name[out_name_max + 1];
  picture_name(work.catalogue, work.catalogue.pictures[static_cast<size_t>(picture)], name);
  return name;
}

// The file's name where the picture has one, else the picture's.
std::string shown_name(const archive_work& work, int picture) {
  const std::string& path = work.offers[static_cast<size_t>(picture)].path;
  return path.empty() ? name_of(work, picture) : file_part(path);
}

size_t held_of(int64_t at, size_t length, int64_t size) {
  if (at >= size) return 0;
  return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length), size - at));
}

// The picture's indexes and table as the archive holds them.
void read_stored(const archive_work& work, int picture, std::vector<uint8_t>& pixel_bytes,
                 std::vector<uint8_t>& table_bytes, std::vector<uint8_t>& indexes, std::vector<uint16_t>& table) {
  const catalogue_picture& p = work.catalogue.pictures[static_cast<size_t>(picture)];
  pixel_bytes.resize(packed_pixel_bytes(p.width, p.height, p.bits));
  table_bytes.resize(size_t{p.colours} * 2);
  work.read_original(p.pixels_at, pixel_bytes);
  work.read_original(p.table_at, table_bytes);
  indexes.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  table.resize(p.colours);
  unpack_indexes(pixel_bytes, p.width, p.height, p.bits, indexes);
  unpack_table(table_bytes, table);
}

// Reads the member's file and the picture as the archive holds it.
bool load(archive_work& work, member& m) {
  const catalogue_picture& p = work.catalogue.pictures[static_cast<size_t>(m.picture)];
  const std::string& path = work.offers[static_cast<size_t>(m.picture)].path;
  if (put_status s = work.read_file(path, picture_size{p.width, p.height}, m.file); !s.ok()) {
    refuse(work, m.picture, s.reason);
    return false;
  }
  read_stored(work, m.picture, m.pixel_bytes, m.table_bytes, m.indexes, m.table);
  const int64_t size = work.catalogue.size;
  m.stored = stored_picture{p.width, p.height, p.bits, m.table, m.indexes,
                            held_of(p.pixels_at, m.pixel_bytes.size(), size),
                            held_of(p.table_at, m.table_bytes.size(), size)};
  return m.loaded = true;
}

// The names of pictures, for a message: "A.bmp", "A.bmp and B.bmp", "A.bmp, B.bmp and C.bmp".
std::string names_of(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// A file mapped by colour among pictures whose shared table in-place files
// change: the picture as the archive holds it stays so (the change of the
// table wins); any other is mapped onto the table as changed, so that it
// shows what its file shows.
void remap_onto_changed_table(archive_work& work, member& m, const std::vector<uint16_t>& shared, bool* was_whole) {
  *was_whole = m.mapped.new_colours.empty();
  if (*was_whole && m.mapped.indexes == m.indexes) return;
  stored_picture onto = m.stored;
  onto.table = shared;
  mapped_picture again;
  if (put_status s = map_file(m.file, onto, mapping_way::by_colour, again); !s.ok()) {
    refuse(work, m.picture, s.reason);
    m.taken = false;
    return;
  }
  m.mapped = std::move(again);
}

// The table a member's file claims: the archive's, with its in-place changes
// or the entries its new colours take.
std::vector<uint16_t> claimed_table(const member& m) {
  if (m.mapped.in_place) return m.mapped.table;
  std::vector<uint16_t> table = m.table;
  for (uint8_t e : m.entries) table[e] = m.mapped.table[e];
  return table;
}

// The runs of what the member's mapping changes; true when there is any.
bool gather_member(archive_work& work, const member& m) {
  const catalogue_picture& p = work.catalogue.pictures[static_cast<size_t>(m.picture)];
  const size_t runs_before = work.gathering.runs.size();
  std::vector<uint8_t> fresh(m.pixel_bytes.size());
  pack_indexes(m.mapped.indexes, p.width, p.height, p.bits, fresh);
  gather_changes(work.gathering, p.pixels_at, fresh, m.pixel_bytes, p.bits == 4 ? value_size::nibble : value_size::byte,
                 m.picture);
  fresh.resize(m.table_bytes.size());
  pack_table(claimed_table(m), fresh);
  gather_changes(work.gathering, p.table_at, fresh, m.table_bytes, value_size::word, m.picture);
  return work.gathering.runs.size() > runs_before;
}

// The entries of the table that the pictures shown in it (`sharers`) use:
// each file as mapped, each other picture as the archive holds it.
table_users users_of(const archive_work& work, const std::vector<member>& members, const std::vector<int>& sharers,
                     const std::vector<uint16_t>& shared, const member& any) {
  table_users users(any.stored, shared, any.table);
  for (int picture : sharers) {
    const auto it = std::find_if(members.begin(), members.end(), [&](const member& m) { return m.picture == picture; });
    if (it != members.end() && it->taken) {
      users.add_mapped(it->mapped);
    } else if (it != members.end() && it->loaded) {
      users.add_indexes(it->indexes);
    } else {
      std::vector<uint8_t> pixel_bytes, table_bytes, indexes;
      std::vector<uint16_t> table;
      read_stored(work, picture, pixel_bytes, table_bytes, indexes, table);
      users.add_indexes(indexes);
    }
  }
  return users;
}

// The pictures shown in one colour table (`sharers`), of which `group` have
// files: in-place files first, whose changes of the table the others are
// then mapped onto; then the new colours given free entries.
void check_group(archive_work& work, const std::vector<int>& group, const std::vector<int>& sharers,
                 const std::vector<bool>& shows_shared_pixels) {
  std::vector<member> members(group.size());
  for (size_t i = 0; i < group.size(); ++i) {
    member& m = members[i];
    m.picture = group[i];
    if (!load(work, m)) continue;
    if (put_status s = map_file(m.file, m.stored, mapping_way::as_the_file_says, m.mapped); !s.ok()) {
      refuse(work, m.picture, s.reason);
      continue;
    }
    m.taken = true;
  }
  const member* first = nullptr;
  for (const member& m : members)
    if (m.loaded && !first) first = &m;
  if (!first) return;

  std::vector<uint16_t> shared = first->table;
  std::vector<int> changers;
  for (const member& m : members) {
    if (!m.taken || !m.mapped.in_place || m.mapped.table == m.table) continue;
    changers.push_back(m.picture);
    for (size_t e = 0; e < shared.size(); ++e)
      if (m.mapped.table[e] != m.table[e]) shared[e] = m.mapped.table[e];
  }
  // Files whose colours the table held until in-place files changed it.
  std::vector<bool> held_before_change(members.size(), false);
  if (!changers.empty())
    for (size_t i = 0; i < members.size(); ++i) {
      member& m = members[i];
      if (!m.taken || m.mapped.in_place) continue;
      bool was_whole = true;
      remap_onto_changed_table(work, m, shared, &was_whole);
      held_before_change[i] = was_whole;
    }

  // Entries in use: every picture's pixels as they will be, the pictures
  // without a file (or refused) as the archive holds them, and the entries
  // the in-place files change.
  std::vector<mapped_picture*> wanting;
  for (member& m : members)
    if (m.taken && !m.mapped.new_colours.empty()) wanting.push_back(&m.mapped);
  std::vector<std::vector<uint8_t>> entries;
  size_t given = 0;
  if (!wanting.empty()) {
    table_users users = users_of(work, members, sharers, shared, *first);
    given = users.give_entries(wanting, entries);
    // Short of entries where every picture of the table has a file, none
    // showing pixels another picture shows: entries that repeat others go.
    bool short_of_entries = false;
    for (size_t k = 0; k < wanting.size(); ++k) short_of_entries |= entries[k].size() < wanting[k]->new_colours.size();
    const bool all_filed = std::all_of(sharers.begin(), sharers.end(), [&](int picture) {
      return !shows_shared_pixels[static_cast<size_t>(picture)] &&
             std::any_of(members.begin(), members.end(), [&](const member& m) { return m.picture == picture && m.taken; });
    });
    if (short_of_entries && all_filed) {
      for (member& m : members) merge_repeated_entries(m.mapped, shared, users.entries);
      given = users_of(work, members, sharers, shared, *first).give_entries(wanting, entries);
    }
  }

  size_t next = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    member& m = members[i];
    if (!m.taken) continue;
    if (!m.mapped.new_colours.empty()) m.entries = entries[next++];
    if (m.entries.size() < m.mapped.new_colours.size()) {
      const new_colour& lacking = m.mapped.new_colours[m.entries.size()];
      std::vector<std::string> others, without_files;
      for (int picture : sharers) {
        if (picture == m.picture) continue;
        others.push_back(shown_name(work, picture));
        if (work.offers[static_cast<size_t>(picture)].path.empty()) without_files.push_back(shown_name(work, picture));
      }
      if (!held_before_change[i]) {
        refuse(work, m.picture, lack_of_entries(lacking, m.mapped.new_colours.size(), given, names_of(others), names_of(without_files)));
        m.taken = false;
        continue;
      }
      // Whole with the table as the archive holds it, not as files change it.
      std::vector<std::string> changer_names;
      for (int picture : changers) changer_names.push_back(shown_name(work, picture));
      refuse(work, m.picture,
             lack_once_changed(lacking, names_of(changer_names)));
      for (int picture : changers)
        refuse(work, picture,
               "changes colours of the table it shares with " + shown_name(work, m.picture) +
                   ", whose pixels show them as they were");
      m.taken = false;
      continue;
    }
    stored_picture onto = m.stored;
    if (!m.mapped.in_place) onto.table = shared;
    if (put_status s = settle_new_colours(m.mapped, onto, m.entries); !s.ok()) {
      refuse(work, m.picture, s.reason);
      m.taken = false;
    }
  }

  for (member& m : members) {
    if (!m.taken || work.refused[static_cast<size_t>(m.picture)]) continue;
    if (gather_member(work, m)) ++work.out.pictures_replaced;
    shown_by_file& shown = work.shown[m.picture];
    shown.table = m.mapped.table;
    if (shows_shared_pixels[static_cast<size_t>(m.picture)]) shown.indexes = std::move(m.mapped.indexes);
  }
}

// Where the pictures of a disagreement share the byte: table or pixels.
const char* shared_part(const catalogue_picture& p, int64_t offset) {
  return offset >= p.table_at && offset < p.table_at + int64_t{p.colours} * 2 ? "colour table" : "pixels";
}

void tell_disagreements(archive_work& work, const std::vector<disagreement>& found) {
  const std::string archive = file_part(work.catalogue.path);
  for (const disagreement& d : found) {
    const catalogue_picture& a = work.catalogue.pictures[static_cast<size_t>(d.file_a)];
    char byte[32];
    std::snprintf(byte, sizeof byte, "byte 0x%" PRIx64, static_cast<uint64_t>(d.offset));
    if (d.file_a == d.file_b) {
      refuse(work, d.file_a, std::string("gives two values for ") + byte + " of " + archive +
                                 ", which its pixels and its colour table share");
      continue;
    }
    const int pair[2] = {d.file_a, d.file_b};
    for (int k = 0; k < 2; ++k)
      refuse(work, pair[k],
             "disagrees with " + shown_name(work, pair[1 - k]) + " on the " + shared_part(a, d.offset) +
                 " their pictures share (" + byte + " of " + archive + "): both change it, to different values");
  }
}

// Every picture whose bytes the changes reach, and the tables they change:
// which pictures show something else than before (without a file), or than
// their files show (with one).
void tell_what_changes(archive_work& work) {
  const archive_changes& changes = work.out.changes;
  if (changes.ranges.empty()) return;
  std::map<int64_t, int> tables;  // table offset: entries changed
  std::vector<uint8_t> pixel_bytes, table_bytes, indexes, new_indexes, new_bytes;
  std::vector<uint16_t> table, new_table;
  for (size_t i = 0; i < work.catalogue.pictures.size(); ++i) {
    const catalogue_picture& p = work.catalogue.pictures[i];
    const int64_t pixel_length = picture_pixel_bytes(p);
    const int64_t table_length = int64_t{p.colours} * 2;
    const bool pixels_reached = changes_reach(changes, p.pixels_at, pixel_length);
    const bool table_reached = changes_reach(changes, p.table_at, table_length);
    if (!pixels_reached && !table_reached) continue;
    // What the picture should show: as before without a file; with one, the
    // file's table and indexes. Where no other picture shows its pixels, no
    // other file changes them, and only its table is looked at.
    const auto by_file = work.shown.find(static_cast<int>(i));
    const bool filed = by_file != work.shown.end();
    const bool own_pixels = filed && by_file->second.indexes.empty();
    if (own_pixels) {
      table_bytes.resize(size_t{p.colours} * 2);
      work.read_original(p.table_at, table_bytes);
      table.resize(p.colours);
      unpack_table(table_bytes, table);
    } else {
      read_stored(work, static_cast<int>(i), pixel_bytes, table_bytes, indexes, table);
      new_bytes = pixel_bytes;
      apply_changes(changes, p.pixels_at, new_bytes);
      new_indexes.resize(indexes.size());
      unpack_indexes(new_bytes, p.width, p.height, p.bits, new_indexes);
    }
    new_bytes = table_bytes;
    apply_changes(changes, p.table_at, new_bytes);
    new_table.resize(table.size());
    unpack_table(new_bytes, new_table);
    if (table_reached && !tables.count(p.table_at)) {
      int entries = 0;
      for (size_t e = 0; e < table.size(); ++e) entries += table[e] != new_table[e];
      tables[p.table_at] = entries;
    }
    bool shows_otherwise = false;
    if (own_pixels) {
      // Only where another file changed an entry of its table: does a pixel
      // show it?
      const shown_by_file& shown = by_file->second;
      bool other[256] = {};
      bool any = false;
      for (size_t e = 0; e < shown.table.size(); ++e) any |= other[e] = shown.table[e] != new_table[e];
      if (any) {
        read_stored(work, static_cast<int>(i), pixel_bytes, table_bytes, indexes, table);
        new_bytes = pixel_bytes;
        apply_changes(changes, p.pixels_at, new_bytes);
        new_indexes.resize(indexes.size());
        unpack_indexes(new_bytes, p.width, p.height, p.bits, new_indexes);
        for (size_t at = 0; at < new_indexes.size() && !shows_otherwise; ++at) shows_otherwise = other[new_indexes[at]];
      }
    } else {
      const std::vector<uint16_t>& want_table = filed ? by_file->second.table : table;
      const std::vector<uint8_t>& want = filed ? by_file->second.indexes : indexes;
      for (size_t at = 0; at < indexes.size() && !shows_otherwise; ++at)
        shows_otherwise = want[at] != new_indexes[at] || want_table[want[at]] != new_table[new_indexes[at]];
    }
    if (shows_otherwise) work.out.changing_with.push_back(name_of(work, static_cast<int>(i)));
  }
  for (const auto& [at, entries] : tables) {
    if (entries == 0) continue;
    ++work.out.tables_changed;
    work.out.entries_changed += entries;
  }
}

}  // namespace

void check_archive(const archive_catalogue& catalogue, const original_reader& read_original,
                   const std::vector<picture_offer>& offers, const picture_reader& read_file, archive_check& out,
                   std::vector<put_problem>& problems) {
  out = archive_check{};
  const size_t count = catalogue.pictures.size();
  out.pictures = static_cast<int>(count);
  archive_work work{catalogue, read_original, offers, read_file, std::vector<bool>(count), {}, out, problems, {}};

  // Pictures that share a colour table are checked together, in the order
  // of the first of them.
  std::map<std::pair<int64_t, int>, size_t> group_of;
  std::vector<std::vector<int>> groups, sharers;
  for (size_t i = 0; i < count; ++i) {
    const catalogue_picture& p = catalogue.pictures[i];
    auto [at, fresh] = group_of.try_emplace(std::pair<int64_t, int>(p.table_at, p.colours), groups.size());
    if (fresh) {
      groups.emplace_back();
      sharers.emplace_back();
    }
    sharers[at->second].push_back(static_cast<int>(i));
    const picture_offer& offer = offers[i];
    if (offer.path.empty()) continue;
    ++out.files;
    if (!offer.others.empty()) {
      std::vector<std::string> names;
      for (const std::string& other : offer.others) names.push_back(file_part(other));
      refuse(work, static_cast<int>(i),
             names_of(names) + (names.size() == 1 ? " is there too: keep one of the two" : " are there too: keep one of them"));
      continue;
    }
    groups[at->second].push_back(static_cast<int>(i));
  }
  // Room for every byte the files could change, asked for once: pages that
  // are never written cost no memory, and the pool never moves as it grows.
  size_t most = 0;
  for (size_t i = 0; i < count; ++i)
    if (!offers[i].path.empty()) most += static_cast<size_t>(picture_bytes_needed(catalogue.pictures[i]));
  work.gathering.pool.reserve(most);
  // Pictures whose pixels share bytes with another picture's (a TIM's
  // tables) or with a colour table (a malformed TIM's): another change than
  // their own file's can reach them.
  std::vector<bool> shows_shared_pixels(count);
  for (size_t i = 0; i < count; ++i) {
    const catalogue_picture& p = catalogue.pictures[i];
    const int64_t end = p.pixels_at + picture_pixel_bytes(p);
    auto overlaps = [&](int64_t at, int64_t length) { return at < end && p.pixels_at < at + length; };
    for (size_t j = 0; j < count && !shows_shared_pixels[i]; ++j) {
      const catalogue_picture& q = catalogue.pictures[j];
      shows_shared_pixels[i] = (j != i && overlaps(q.pixels_at, picture_pixel_bytes(q))) ||
                               overlaps(q.table_at, int64_t{q.colours} * 2);
    }
  }
  for (size_t g = 0; g < groups.size(); ++g)
    if (!groups[g].empty()) check_group(work, groups[g], sharers[g], shows_shared_pixels);

  std::vector<disagreement> found;
  settle_changes(work.gathering, read_original, out.changes, found);
  tell_disagreements(work, found);
  // What lies past the archive's end stays missing.
  for (changed_range& r : out.changes.ranges)
    if (r.offset + static_cast<int64_t>(r.length) > catalogue.size)
      r.length = static_cast<size_t>(std::max<int64_t>(0, catalogue.size - r.offset));
  if (out.refused == 0) tell_what_changes(work);
}

namespace {

// "1 file", "2 files".
std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string describe_check(const archive_check& check, bool written) {
  if (check.refused > 0) return std::to_string(check.refused) + " of " + counted(check.files, "file", "files") + " refused";
  std::string text = check.files == 0 ? std::string("no files") : counted(check.files, "file", "files");
  text += ": ";
  if (!written) return text + "nothing written";
  if (check.pictures_replaced == 0 && check.tables_changed == 0 && check.changing_with.empty())
    return text + "nothing changed";
  if (check.pictures_replaced > 0) text += counted(check.pictures_replaced, "picture", "pictures") + " replaced";
  if (check.pictures_replaced > 0 && check.tables_changed > 0) text += ", ";
  if (check.tables_changed > 0)
    text += counted(check.tables_changed, "colour table", "colour tables") + " (" +
            counted(check.entries_changed, "entry", "entries") + ") changed";
  if (!check.changing_with.empty()) {
    text += "; " + names_of(check.changing_with) + (check.changing_with.size() == 1 ? " changes" : " change");
    text += check.pictures_replaced == 1 ? " with it" : " with them";
  }
  return text;
}
