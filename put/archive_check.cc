#include "put/archive_check.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <utility>

#include "context/out_name.h"
#include "put/mapping.h"
#include "put/pack.h"
#include "put/picture_read.h"
#include "put/picture_source.h"
#include "archive/picture_image.h"
#include "stream/cache_stream.h"

namespace {

// A picture that has a file, with what the archive holds of it.
struct member {
  int picture = 0;  // in the catalogue
  picture_file file;
  std::vector<uint8_t> pixel_bytes;  // as the archive holds them, zero past its end
  std::vector<uint8_t> table_bytes;
  picture_image image;  // its indexes and table, as the converter reads them
  stored_picture stored;
  mapped_picture mapped;
  bool loaded = false;
  bool taken = false;
};

// What the check of one archive keeps while it goes.
struct archive_work {
  host& system;
  const archive_catalogue& catalogue;
  std::vector<std::string> paths;  // each picture's file, empty where it has none
  std::vector<bool> refused;
  change_gathering gathering;
  archive_check& out;
  std::vector<put_problem>& problems;
};

void refuse(archive_work& work, int picture, std::string reason) {
  work.problems.push_back(put_problem{work.paths[static_cast<size_t>(picture)], std::move(reason)});
  if (!work.refused[static_cast<size_t>(picture)]) ++work.out.refused;
  work.refused[static_cast<size_t>(picture)] = true;
}

// The last part of a DOS-form path.
const char* file_part(const char* path) {
  const char* part = path;
  for (const char* at = path; *at; ++at)
    if (*at == '\\' || *at == '/') part = at + 1;
  return part;
}
const char* file_part(const std::string& path) { return file_part(path.c_str()); }

void read_archive(const archive_catalogue& catalogue, int64_t at, std::span<uint8_t> out) {
  constexpr size_t piece = 32768;
  cache_stream& via = *catalogue.reader;
  for (size_t done = 0; done < out.size(); done += piece) {
    const size_t length = std::min(piece, out.size() - done);
    via.seek(catalogue.stream, at + static_cast<int64_t>(done), 0);
    via.read_zero_filled(catalogue.stream, out.data() + done, static_cast<uint16_t>(length));
  }
}

size_t held_of(int64_t at, size_t length, int64_t size) {
  if (at >= size) return 0;
  return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length), size - at));
}

// Reads the member's file and the picture as the archive holds it.
bool load(archive_work& work, member& m) {
  if (put_status s = read_picture_file(work.system, work.paths[static_cast<size_t>(m.picture)].c_str(), m.file);
      !s.ok()) {
    refuse(work, m.picture, s.reason);
    return false;
  }
  const archive_catalogue& c = work.catalogue;
  const catalogue_picture& p = c.pictures[static_cast<size_t>(m.picture)];
  m.pixel_bytes.resize(packed_pixel_bytes(p.width, p.height, p.bits));
  m.table_bytes.resize(size_t{p.colours} * 2);
  read_archive(c, p.pixels_at, m.pixel_bytes);
  read_archive(c, p.table_at, m.table_bytes);
  read_picture_image(c, p, &m.image);
  m.stored = stored_picture{p.width, p.height, p.bits, m.image.colours, m.image.indexes,
                            held_of(p.pixels_at, m.pixel_bytes.size(), c.size),
                            held_of(p.table_at, m.table_bytes.size(), c.size)};
  return m.loaded = true;
}

bool take(archive_work& work, member& m, const stored_picture& onto) {
  put_status s = map_picture(m.file, onto, m.mapped);
  if (!s.ok()) {
    refuse(work, m.picture, s.reason);
    return false;
  }
  return m.taken = true;
}

// The names of the files that change a shared table, for a message.
std::string names_of(const archive_work& work, const std::vector<const member*>& changers) {
  std::string names;
  for (size_t i = 0; i < changers.size(); ++i) {
    if (i > 0) names += i + 1 == changers.size() ? " and " : ", ";
    names += file_part(work.paths[static_cast<size_t>(changers[i]->picture)]);
  }
  return names;
}

// A colour file among pictures whose shared table indexed files change: the
// picture as the archive holds it stays so (the change of the table wins);
// any other is mapped onto the table as changed, so that it shows what its
// file shows.
void take_colour_file(archive_work& work, member& m, const std::vector<uint16_t>& shared,
                      const std::vector<const member*>& changers) {
  mapped_picture before;
  const put_status old_table = map_picture(m.file, m.stored, before);
  if (changers.empty() || (old_table.ok() && before.indexes == m.image.indexes)) {
    if (old_table.ok()) {
      m.mapped = std::move(before);
      m.taken = true;
    } else {
      refuse(work, m.picture, old_table.reason);
    }
    return;
  }
  stored_picture onto = m.stored;
  onto.table = shared;
  const put_status new_table = map_picture(m.file, onto, m.mapped);
  if (new_table.ok()) {
    m.taken = true;
    return;
  }
  const std::string names = names_of(work, changers);
  std::string reason = new_table.reason;
  if (old_table.ok() || old_table.reason != new_table.reason)
    reason += " once " + names + " changes the colour table the pictures share";
  refuse(work, m.picture, reason);
  if (!old_table.ok()) return;
  // Each file alone is sound: the two together are not.
  for (const member* changer : changers)
    refuse(work, changer->picture,
           std::string("changes colours of the table it shares with ") +
               file_part(work.paths[static_cast<size_t>(m.picture)]) + ", whose pixels show them as they were");
}

// The runs of what the member's mapping changes; true when there is any.
bool gather_member(archive_work& work, const member& m) {
  const catalogue_picture& p = work.catalogue.pictures[static_cast<size_t>(m.picture)];
  const size_t runs_before = work.gathering.runs.size();
  std::vector<uint8_t> fresh(m.pixel_bytes.size());
  pack_indexes(m.mapped.indexes, p.width, p.height, p.bits, fresh);
  gather_changes(work.gathering, p.pixels_at, fresh, m.pixel_bytes, p.bits == 4 ? value_size::nibble : value_size::byte,
                 m.picture);
  // A colour file never changes the table.
  if (m.file.indexed) {
    fresh.resize(m.table_bytes.size());
    pack_table(m.mapped.table, fresh);
    gather_changes(work.gathering, p.table_at, fresh, m.table_bytes, value_size::word, m.picture);
  }
  return work.gathering.runs.size() > runs_before;
}

// The pictures of one colour table that have files: indexed files first,
// whose table changes the colour files are then mapped onto.
void check_group(archive_work& work, const std::vector<int>& group) {
  std::vector<member> members(group.size());
  for (size_t i = 0; i < group.size(); ++i) {
    members[i].picture = group[i];
    if (load(work, members[i]) && members[i].file.indexed) take(work, members[i], members[i].stored);
  }
  std::vector<uint16_t> shared;
  std::vector<const member*> changers;
  for (const member& m : members) {
    if (!m.loaded) continue;
    if (shared.empty()) shared = m.image.colours;
    if (!m.taken || m.mapped.table == m.image.colours) continue;
    changers.push_back(&m);
    for (size_t e = 0; e < shared.size(); ++e)
      if (m.mapped.table[e] != m.image.colours[e]) shared[e] = m.mapped.table[e];
  }
  for (member& m : members)
    if (m.loaded && !m.file.indexed) take_colour_file(work, m, shared, changers);

  int entries = 0;
  for (const member& m : members) {
    if (!m.taken || work.refused[static_cast<size_t>(m.picture)]) continue;
    if (gather_member(work, m)) ++work.out.pictures_replaced;
    if (entries == 0 && m.file.indexed && m.mapped.table != m.image.colours)
      for (size_t e = 0; e < m.image.colours.size(); ++e) entries += shared[e] != m.image.colours[e];
  }
  if (entries > 0) {
    ++work.out.tables_changed;
    work.out.entries_changed += entries;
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
             std::string("disagrees with ") + file_part(work.paths[static_cast<size_t>(pair[1 - k])]) + " on the " +
                 shared_part(a, d.offset) + " their pictures share (" + byte + " of " + archive +
                 "): both change it, to different values");
  }
}

}  // namespace

void check_archive(host& system, const archive_catalogue& catalogue, const char* pictures_dir, archive_check& out,
                   std::vector<put_problem>& problems) {
  out = archive_check{};
  const size_t count = catalogue.pictures.size();
  out.pictures = static_cast<int>(count);
  archive_work work{system, catalogue, std::vector<std::string>(count), std::vector<bool>(count), {}, out, problems};

  // Pictures that share a colour table are checked together, in the order
  // of the first of them.
  std::map<std::pair<int64_t, int>, size_t> group_of;
  std::vector<std::vector<int>> groups;
  for (size_t i = 0; i < count; ++i) {
    const catalogue_picture& p = catalogue.pictures[i];
    char name[out_name_max + 1];
    picture_name(catalogue, p, name);
    char path[host_path_max];
    const picture_source source = find_picture_source(system, pictures_dir, name, path, sizeof path);
    if (source == picture_source::none) continue;
    ++out.files;
    work.paths[i] = path;
    if (source == picture_source::both) {
      std::string png = file_part(work.paths[i]);
      png.replace(png.size() - 4, 4, ".png");
      refuse(work, static_cast<int>(i), png + " is there too: keep one of the two");
      continue;
    }
    auto [at, fresh] = group_of.try_emplace(std::pair<int64_t, int>(p.table_at, p.colours), groups.size());
    if (fresh) groups.emplace_back();
    groups[at->second].push_back(static_cast<int>(i));
  }
  // Room for every byte the files could change, asked for once: pages that
  // are never written cost no memory, and the pool never moves as it grows.
  size_t most = 0;
  for (size_t i = 0; i < count; ++i)
    if (!work.paths[i].empty()) most += static_cast<size_t>(picture_bytes_needed(catalogue.pictures[i]));
  work.gathering.pool.reserve(most);
  for (const std::vector<int>& group : groups) check_group(work, group);

  std::vector<disagreement> found;
  settle_changes(
      work.gathering, [&catalogue](int64_t at, std::span<uint8_t> bytes) { read_archive(catalogue, at, bytes); },
      out.changes, found);
  tell_disagreements(work, found);
  // What lies past the archive's end stays missing.
  for (changed_range& r : out.changes.ranges)
    if (r.offset + static_cast<int64_t>(r.length) > catalogue.size)
      r.length = static_cast<size_t>(std::max<int64_t>(0, catalogue.size - r.offset));
}

namespace {

// "1 file", "2 files".
std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void describe_check(const archive_check& check, char* out, size_t cap) {
  std::string text;
  if (check.refused > 0) {
    text = std::to_string(check.refused) + " of " + counted(check.files, "file", "files") + " refused";
  } else {
    text = check.files == 0 ? std::string("no files") : counted(check.files, "file", "files");
    text += ": ";
    if (check.pictures_replaced == 0 && check.tables_changed == 0) text += "nothing changed";
    if (check.pictures_replaced > 0) text += counted(check.pictures_replaced, "picture", "pictures") + " replaced";
    if (check.pictures_replaced > 0 && check.tables_changed > 0) text += ", ";
    if (check.tables_changed > 0)
      text += counted(check.tables_changed, "colour table", "colour tables") + " (" +
              counted(check.entries_changed, "entry", "entries") + ") changed";
  }
  std::snprintf(out, cap, "%s", text.c_str());
}
