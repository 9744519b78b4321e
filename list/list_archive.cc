#include "list/list_archive.h"

#include <cstdio>
#include <string>

#include "archive/damage.h"
#include "context/out_name.h"
#include "platform/host/console.h"
#include "platform/host/dos_path.h"

static const char* const fields[] = {"archive", "picture", "width", "height", "bits",
                                     "colours", "pixels",  "table", "state",  "path"};

// One row of the listing; a file's own row has no picture.
struct list_row {
  const char* name;
  const char* ext;
  const char* path;
  const char* picture = nullptr;             // its BMP name
  const catalogue_picture* shape = nullptr;  // its size, depth and offsets
  const char* state = "";
};

void list_header(const run_context* ctx) {
  console& out = *ctx->io.out;
  if (ctx->settings.listing_json) return;
  std::string line;
  for (const char* field : fields) {
    if (!line.empty()) line += '\t';
    line += field;
  }
  line += '\n';
  out.write_raw(line.c_str());
}

// `text` as a JSON string, its quotes and backslashes escaped (control
// characters are '?' already; any left would be escaped too).
static std::string json_string(const char* text) {
  std::string out = "\"";
  for (const char* at = text; *at; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += *at;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += *at;
    }
  }
  return out + '"';
}

// `text` as shown, as UTF-8.
static std::string utf8_shown(const char* text) {
  std::string shown(text);
  name_as_shown_in(console_encoding::utf8, text, shown.data(), shown.size() + 1);
  shown.resize(std::char_traits<char>::length(shown.c_str()));
  return shown;
}

static void write_json(console& out, const list_row& row, const char* path_shown) {
  const catalogue_picture* p = row.shape;
  const auto number = [p](long long value) { return p ? std::to_string(value) : std::string("null"); };
  const std::string values[] = {
      json_string((utf8_shown(row.name) + utf8_shown(row.ext)).c_str()),
      row.picture ? json_string(utf8_shown(row.picture).c_str()) : "null",
      number(p ? p->width : 0),
      number(p ? p->height : 0),
      number(p ? p->bits : 0),
      number(p ? p->colours : 0),
      number(p ? p->pixels_at : 0),
      number(p ? p->table_at : 0),
      json_string(row.state),
      json_string(utf8_shown(path_shown).c_str()),
  };
  static_assert(sizeof values / sizeof values[0] == sizeof fields / sizeof fields[0]);
  std::string line = "{";
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    if (i > 0) line += ',';
    line += '"';
    line += fields[i];
    line += "\":";
    line += values[i];
  }
  line += "}\n";
  out.write_raw(line.c_str());
}

static void write_tsv(console& out, const list_row& row, const char* path_shown) {
  out.write_name(row.name);
  out.write_name(row.ext);
  out.write_raw("\t");
  if (row.picture) out.write_name(row.picture);
  char numbers[160] = "\t\t\t\t\t\t";
  if (const catalogue_picture* p = row.shape) {
    std::snprintf(numbers, sizeof numbers, "\t%d\t%d\t%d\t%d\t0x%llx\t0x%llx", p->width, p->height, p->bits,
                  p->colours, static_cast<unsigned long long>(p->pixels_at),
                  static_cast<unsigned long long>(p->table_at));
  }
  out.write_raw(numbers);
  out.write_raw("\t");
  out.write_raw(row.state);
  out.write_raw("\t");
  out.write_raw(path_shown);
  out.write_raw("\n");
}

static void write_row(const run_context* ctx, const list_row& row) {
  console& out = *ctx->io.out;
  const std::string path_shown = out.shown_path(row.path);  // as standard error shows paths
  if (ctx->settings.listing_json) {
    write_json(out, row, path_shown.c_str());
  } else {
    write_tsv(out, row, path_shown.c_str());
  }
}

outcome list_archive(run_context* ctx, const archive_catalogue& catalogue) {
  if (catalogue.pictures.empty()) {
    list_file_state(ctx, catalogue.name, catalogue.ext, catalogue.path, "no TIM image found");
    return outcome::go_on;
  }
  for (const catalogue_picture& p : catalogue.pictures) {
    char name[out_name_max + 1];
    picture_name(catalogue, p, name);
    char state[96];
    describe_picture_state(p, state, sizeof state);
    list_row row{catalogue.name, catalogue.ext, catalogue.path};
    row.picture = name;
    row.shape = &p;
    row.state = state;
    write_row(ctx, row);
  }
  return outcome::go_on;
}

void list_file_state(const run_context* ctx, const char* name, const char* ext, const char* path, const char* state) {
  list_row row{name, ext, path};
  row.state = state;
  write_row(ctx, row);
}
