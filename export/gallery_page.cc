#include "export/gallery_page.h"

#include <cstdio>

#include "platform/host/console.h"

std::string html_text(const std::string& bytes) {
  std::string shown(bytes.size() + 1, '\0');
  name_as_shown_in(console_encoding::utf8, bytes.c_str(), shown.data(), shown.size());
  shown.resize(std::char_traits<char>::length(shown.c_str()));
  std::string out;
  out.reserve(shown.size());
  for (char c : shown) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string url_of_file(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

namespace {

// Transparent pixels (alpha 0) show the checkerboard behind the picture;
// pixelated keeps the doubled rows and every pixel crisp.
constexpr char style[] = R"(<style>
body { font: 14px/1.4 sans-serif; margin: 1em 2em; color: #222; background: #f4f4f4; }
h1 { font-size: 1.4em; }
h2 { margin: 2em 0 0.2em; padding-bottom: 0.2em; border-bottom: 1px solid #bbb; }
nav ol { columns: 14em; padding-left: 2em; }
.path, figcaption b { font-family: monospace; }
.path { color: #555; margin: 0.2em 0; }
.damage { color: #b00; font-weight: bold; }
.pictures { display: flex; flex-wrap: wrap; gap: 1.5em 1em; align-items: flex-start; margin-top: 1em; }
figure { margin: 0; max-width: 100%; overflow-x: auto; }
figure img { display: block; image-rendering: pixelated;
  background-color: #fff;
  background-image: linear-gradient(45deg, #ccc 25%, transparent 25%, transparent 75%, #ccc 75%),
    linear-gradient(45deg, #ccc 25%, transparent 25%, transparent 75%, #ccc 75%);
  background-size: 16px 16px; background-position: 0 0, 8px 8px; }
figcaption { font-size: 12px; margin-top: 0.3em; }
</style>
)";

std::string hex_offset(int64_t at) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(at));
  return text;
}

std::string count_of(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Each image at the width the picture has and twice its stored height, as
// the PC-98 shows it; loaded only as it nears the window, so that a page of
// a thousand pictures opens at once.
void add_picture(std::string& page, const gallery_picture& p) {
  const std::string name = html_text(p.file);
  page += "<figure><img src=\"" + url_of_file(p.file) + "\" width=\"" + std::to_string(p.width) + "\" height=\"" +
          std::to_string(2 * p.height) + "\" alt=\"" + name + "\" loading=\"lazy\">\n<figcaption><b>" + name +
          "</b> " + std::to_string(p.width) + " &times; " + std::to_string(p.height) + ", " +
          std::to_string(p.bits) + "-bit, " + std::to_string(p.colours) + " colours<br>pixels " +
          hex_offset(p.pixels_at) + ", table " + hex_offset(p.table_at) + ", ";
  page += p.state == "ok" ? html_text(p.state) : "<span class=\"damage\">" + html_text(p.state) + "</span>";
  page += "</figcaption></figure>\n";
}

void add_archive(std::string& page, const gallery_archive& a, size_t number) {
  page += "<section id=\"a" + std::to_string(number) + "\">\n<h2>" + html_text(a.name) + "</h2>\n<p class=\"path\">" +
          html_text(a.path) + ", " + count_of(a.pictures.size(), "picture", "pictures") + "</p>\n";
  if (!a.damage.empty()) page += "<p class=\"damage\">" + html_text(a.damage) + "</p>\n";
  if (!a.pictures.empty()) {
    page += "<div class=\"pictures\">\n";
    for (const gallery_picture& p : a.pictures) add_picture(page, p);
    page += "</div>\n";
  }
  page += "</section>\n";
}

}  // namespace

std::string gallery_page(const gallery& seen) {
  size_t pictures = 0;
  for (const gallery_archive& a : seen.archives) pictures += a.pictures.size();
  const std::string title = count_of(pictures, "picture", "pictures") + " from " +
                            count_of(seen.archives.size(), "archive", "archives");
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>datvista: " +
                     title + "</title>\n";
  page += style;
  page += "</head>\n<body>\n<h1>datvista: " + title + "</h1>\n<nav>\n<ol>\n";
  for (size_t i = 0; i < seen.archives.size(); ++i) {
    const gallery_archive& a = seen.archives[i];
    page += "<li><a href=\"#a" + std::to_string(i + 1) + "\">" + html_text(a.name) + "</a> " +
            count_of(a.pictures.size(), "picture", "pictures");
    if (!a.damage.empty()) page += " <span class=\"damage\">damaged</span>";
    page += "</li>\n";
  }
  page += "</ol>\n</nav>\n";
  for (size_t i = 0; i < seen.archives.size(); ++i) add_archive(page, seen.archives[i], i + 1);
  page += "</body>\n</html>\n";
  return page;
}
