#include "tools/gen/generator.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/gen/gen_archives.h"
#include "tools/gen/gen_picture.h"

// Appends printf-formatted text, however long.
static void json_add(std::string& json, const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  if (length > 0) {
    size_t at = json.size();
    json.resize(at + length + 1);
    std::vsnprintf(json.data() + at, length + 1, format, again);
    json.resize(at + length);
  }
  va_end(again);
  va_end(args);
}

// The converter's output name: the base name alone for index -1, else its
// first six characters and the index in lower-case hexadecimal.
static std::string picture_name(const char* archive, int index) {
  int stem = static_cast<int>(std::strchr(archive, '.') - archive);
  char buffer[32];
  if (index < 0)
    std::snprintf(buffer, sizeof buffer, "%.*s.bmp", stem, archive);
  else
    std::snprintf(buffer, sizeof buffer, "%.*s%02x.bmp", stem < 6 ? stem : 6, archive, index);
  return buffer;
}

static uint64_t name_hash(const char* name) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (; *name; ++name) hash = (hash ^ static_cast<uint8_t>(*name)) * 0x100000001B3ull;
  return hash;
}

static size_t part_bytes(const gen_raw_part& part) {
  return static_cast<size_t>(part.width) * part.height * part.bits / 8;
}

static void build_raw(const gen_archive_def& def, gen_archive& out) {
  size_t record_size = static_cast<size_t>(def.colours) * 2;
  for (const gen_raw_part& part : def.parts) record_size += part_bytes(part);
  json_add(out.manifest, ", \"records\": %d, \"record_size\": %zu, \"colours\": %d, \"parts\": [", def.records,
           record_size, def.colours);
  size_t at = static_cast<size_t>(def.colours) * 2;
  for (size_t p = 0; p < def.parts.size(); ++p) {
    const gen_raw_part& part = def.parts[p];
    json_add(out.manifest, "%s{\"offset\": %zu, \"width\": %d, \"height\": %d, \"bits\": %d}", p ? ", " : "", at,
             part.width, part.height, part.bits);
    at += part_bytes(part);
  }
  out.manifest += "]";
  out.bytes.resize(record_size * def.records);
  for (int r = 0; r < def.records; ++r) {
    size_t record = record_size * r;
    size_t pixels = record + static_cast<size_t>(def.colours) * 2;
    for (size_t p = 0; p < def.parts.size(); ++p) {
      const gen_raw_part& part = def.parts[p];
      int index = r * static_cast<int>(def.parts.size()) + static_cast<int>(p);
      out.pictures.push_back({picture_name(def.name, index), part.bits, part.width, part.height, record, pixels});
      pixels += part_bytes(part);
    }
  }
}

// Each record: its colour table, then each part's picture, labelled with
// its name.
static void draw_raw(const gen_archive_def& def, gen_rng& rng, gen_archive& out) {
  const int hue = static_cast<int>(gen_next(rng) % 360);
  const int parts = static_cast<int>(def.parts.size());
  for (int r = 0; r < def.records; ++r) {
    const gen_picture& first = out.pictures[r * parts];
    gen_write_clut(out.bytes.data() + first.clut, def.colours, hue + 97 * r, rng);
    for (int p = 0; p < parts; ++p) {
      const gen_picture& picture = out.pictures[r * parts + p];
      char label[16];
      gen_label_of(picture.name.c_str(), label, sizeof label);
      gen_draw_picture(out.bytes.data() + picture.pixels, picture.width, picture.height, picture.bits,
                       static_cast<size_t>(picture.width) * picture.bits / 8, label);
    }
  }
}

// Pictures each TIM place yields: one per colour table, none where no TIM of
// colour tables stands.
static std::vector<int> pictures_per_entry(const gen_archive_def& def) {
  std::vector<int> counts;
  for (const gen_tim_plan& plan : def.plans)
    counts.push_back(gen_kind_has_pictures(plan.kind) ? gen_tim_shape_of(plan).tables_held : 0);
  return counts;
}

// The number of table t's picture of entry `entry` in the pair and table
// layouts: entry + t, unless a later entry's pictures take that number too;
// then the next spare one, past every number the entries use.
static int entry_picture_number(const std::vector<int>& counts, size_t entry, int t, int& next_spare) {
  int number = static_cast<int>(entry) + t;
  for (size_t later = entry + 1; later < counts.size(); ++later) {
    int first = static_cast<int>(later);
    if (counts[later] > 0 && first <= number && number < first + counts[later]) return next_spare++;
  }
  return number;
}

// Pictures of a TIM: one per colour table. A lone TIM of several tables
// numbers them from 0, of one table takes the archive's own name.
static void add_tim_pictures(const gen_archive_def& def, size_t entry, const std::vector<int>& counts,
                             int& next_spare, gen_archive& out) {
  const gen_tim_plan& plan = def.plans[entry];
  if (!gen_kind_has_pictures(plan.kind)) return;
  gen_tim_shape shape = gen_tim_shape_of(plan);
  size_t start = def.offsets[entry];
  for (int t = 0; t < shape.tables_held; ++t) {
    int index;
    if (def.layout == gen_single_tim)
      index = plan.tables > 1 ? t : -1;
    else
      index = entry_picture_number(counts, entry, t, next_spare);
    int width = plan.units * (plan.kind == gen_tim4 ? 4 : 2);
    out.pictures.push_back({picture_name(def.name, index), plan.kind == gen_tim4 ? 4 : 8, width, plan.rows,
                            start + 20 + static_cast<size_t>(t) * shape.colours * 2, start + shape.pixels});
  }
}

static bool build_tims(const gen_archive_def& def, gen_rng& rng, gen_archive& out) {
  size_t size = 0;
  out.manifest += ", \"entries\": [";
  for (size_t i = 0; i < def.plans.size(); ++i) {
    const gen_tim_plan& plan = def.plans[i];
    gen_tim_shape shape = gen_tim_shape_of(plan);
    size_t end = def.offsets[i] + shape.size;
    if (i + 1 < def.offsets.size() && end > def.offsets[i + 1]) return false;
    if (end > size) size = end;
    int first_index = def.layout == gen_single_tim ? -1 : static_cast<int>(i);
    json_add(out.manifest,
             "%s{\"offset\": %u, \"first_index\": %d, \"kind\": \"%s\", \"units\": %d, \"rows\": %d, "
             "\"tables\": %d, \"clut_block\": %u, \"size\": %zu}",
             i ? ", " : "", def.offsets[i], first_index, gen_kind_name(plan.kind), plan.units, plan.rows, plan.tables,
             shape.clut_block, shape.size);
  }
  out.manifest += "]";
  // What lies between the TIMs is random too: nothing may read it.
  out.bytes.resize(size);
  gen_fill_random(out.bytes.data(), size, rng);
  const std::vector<int> counts = pictures_per_entry(def);
  int next_spare = 0;
  for (size_t i = 0; i < counts.size(); ++i)
    if (counts[i] > 0) next_spare = std::max(next_spare, static_cast<int>(i) + counts[i]);
  const int hue = static_cast<int>(gen_next(rng) % 360);
  for (size_t i = 0; i < def.plans.size(); ++i) {
    const size_t first = out.pictures.size();
    add_tim_pictures(def, i, counts, next_spare, out);
    // Labelled with its first picture's name: the later tables' pictures
    // show the same pixels.
    char label[16] = "";
    if (out.pictures.size() > first) gen_label_of(out.pictures[first].name.c_str(), label, sizeof label);
    gen_write_tim(out.bytes.data() + def.offsets[i], def.plans[i], rng, label, hue + 37 * static_cast<int>(i));
  }
  return true;
}

bool gen_build_archive(const char* name, uint64_t seed, gen_archive& out) {
  const gen_archive_def* def = gen_find_archive(name);
  if (!def) return false;
  out = gen_archive{};
  out.name = def->name;
  gen_rng rng{seed ^ name_hash(def->name)};
  json_add(out.manifest, "{\"name\": \"%s\", \"layout\": \"%s\"", def->name, gen_layout_name(def->layout));
  if (def->layout == gen_raw) {
    build_raw(*def, out);
    draw_raw(*def, rng, out);
  } else if (!build_tims(*def, rng, out)) {
    return false;
  }
  json_add(out.manifest, ", \"size\": %zu, \"pictures\": [", out.bytes.size());
  for (size_t i = 0; i < out.pictures.size(); ++i) {
    const gen_picture& p = out.pictures[i];
    json_add(out.manifest,
             "%s\n  {\"name\": \"%s\", \"bits\": %d, \"width\": %d, \"height\": %d, \"clut\": %zu, \"pixels\": %zu}",
             i ? "," : "", p.name.c_str(), p.bits, p.width, p.height, p.clut, p.pixels);
  }
  out.manifest += "]}";
  return true;
}

// mkdir -p: every missing folder on the way is made.
static bool make_dirs(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

static bool write_file(const std::string& path, const void* data, size_t size, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(data, 1, size, file) == size;
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

// The archives that `only` names, in the generator's order; false on a name
// that is none of them.
static bool select_archives(const char* only, std::vector<const gen_archive_def*>& chosen, std::string& error) {
  std::vector<bool> wanted(gen_archive_defs().size(), only == nullptr);
  for (const char* at = only; at && *at;) {
    const char* comma = std::strchr(at, ',');
    std::string name = comma ? std::string(at, comma) : std::string(at);
    const gen_archive_def* def = gen_find_archive(name.c_str());
    if (!def) {
      error = "unknown archive name: " + name;
      return false;
    }
    wanted[def - gen_archive_defs().data()] = true;
    at = comma ? comma + 1 : "";
  }
  for (size_t i = 0; i < wanted.size(); ++i)
    if (wanted[i]) chosen.push_back(&gen_archive_defs()[i]);
  return true;
}

bool gen_write_set(const char* out_dir, uint64_t seed, const char* only, std::string& error) {
  std::vector<const gen_archive_def*> chosen;
  if (!select_archives(only, chosen, error)) return false;
  std::string dir = out_dir;
  if (!make_dirs(dir)) {
    error = "cannot create folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::string manifest;
  json_add(manifest, "{\"seed\": %llu, \"archives\": [\n", static_cast<unsigned long long>(seed));
  gen_archive archive;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (!gen_build_archive(chosen[i]->name, seed, archive)) {
      error = std::string("archive plan does not fit its layout: ") + chosen[i]->name;
      return false;
    }
    if (!write_file(dir + "/" + archive.name, archive.bytes.data(), archive.bytes.size(), error)) return false;
    manifest += (i ? ",\n" : "") + archive.manifest;
  }
  manifest += "\n]}\n";
  return write_file(dir + "/manifest.json", manifest.data(), manifest.size(), error);
}
