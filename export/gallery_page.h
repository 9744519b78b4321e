#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The export's gallery: one page that shows every picture the export wrote,
// archive by archive, with what the listing tells of each. Built from what
// the walk saw; written last, as OUTDIR/index.html.

struct gallery_picture {
  std::string file;  // its PNG's name, as the file system takes it (any bytes)
  int width = 0;
  int height = 0;    // rows as stored: the page shows it line-doubled
  int bits = 8;
  int colours = 256;
  int64_t pixels_at = 0;
  int64_t table_at = 0;
  std::string state;  // "ok" or "cut short (...)", as --list says
};

struct gallery_archive {
  std::string name;    // its file name, cut as the console prints it (any bytes)
  std::string path;    // where it was read, host form (any bytes)
  std::string damage;  // what the run told of it on standard error; empty for none
  std::vector<gallery_picture> pictures;
};

struct gallery {
  std::vector<gallery_archive> archives;
};

// The whole page: UTF-8 HTML with its style inline and no script, which
// opens from the file system. Names are shown as UTF-8 shows names (a byte
// that begins no character, or a control character, as '?') and escaped;
// links to the pictures are their names percent-encoded byte by byte.
std::string gallery_page(const gallery& seen);

// `bytes` as HTML text or an attribute's value: shown as above, with & < > "
// and ' as character references.
std::string html_text(const std::string& bytes);

// A file name as a relative URL: every byte but letters, digits and - . _ ~
// as %XX, so that no name reads as a scheme, a query or a fragment.
std::string url_of_file(const std::string& bytes);
