// The gallery page: names of any bytes give valid UTF-8 text and links that
// name their files; each archive has its entry in the contents and its
// section; each picture its image at the doubled height, its facts, and the
// damage where there is any.
#include "export/gallery_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GalleryPage, NamesOfAnyBytesAreEscapedForTextAndForLinks) {
  struct {
    const char* name;
    const char* text;
    const char* url;
  } cases[] = {
      {"BG00.png", "BG00.png", "BG00.png"},
      {"a&b <c> \"d\" 'e'", "a&amp;b &lt;c&gt; &quot;d&quot; &#39;e&#39;", "a%26b%20%3Cc%3E%20%22d%22%20%27e%27"},
      {"#1 100%?.png", "#1 100%?.png", "%231%20100%25%3F.png"},
      {"c:x\\y", "c:x\\y", "c%3Ax%5Cy"},
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf%C3%A9"},
      {"\xff\x41\x1b", "?A?", "%FFA%1B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html_text(c.name), c.text) << c.name;
    EXPECT_EQ(url_of_file(c.name), c.url) << c.name;
  }
}

TEST(GalleryPage, ContentsSectionsPicturesAndDamage) {
  gallery seen;
  gallery_archive item{"ITEM.<&>", "in \xff/ITEM.<&>", "", {}};
  item.pictures.push_back({"ITEM00.png", 112, 56, 4, 16, 0x20, 0x0, "ok"});
  item.pictures.push_back({"ITEM01.png", 112, 56, 4, 16, 0xc80, 0xc60, "cut short (10 of 3168 bytes)"});
  seen.archives.push_back(item);
  seen.archives.push_back({"TITLE.DAT", "in/TITLE.DAT", "no TIM image found: no pictures", {}});
  const std::string page = gallery_page(seen);

  for (const char* part : {
           "<!DOCTYPE html>", "<meta charset=\"utf-8\">", "<title>datvista: 2 pictures from 2 archives</title>",
           "<li><a href=\"#a1\">ITEM.&lt;&amp;&gt;</a> 2 pictures</li>",
           "<li><a href=\"#a2\">TITLE.DAT</a> 0 pictures <span class=\"damage\">damaged</span></li>",
           "<section id=\"a1\">\n<h2>ITEM.&lt;&amp;&gt;</h2>\n<p class=\"path\">in ?/ITEM.&lt;&amp;&gt;, 2 pictures</p>",
           "<img src=\"ITEM00.png\" width=\"112\" height=\"112\" alt=\"ITEM00.png\" loading=\"lazy\">",
           "<b>ITEM00.png</b> 112 &times; 56, 4-bit, 16 colours<br>pixels 0x20, table 0x0, ok</figcaption>",
           "pixels 0xc80, table 0xc60, <span class=\"damage\">cut short (10 of 3168 bytes)</span>",
           "<section id=\"a2\">\n<h2>TITLE.DAT</h2>\n<p class=\"path\">in/TITLE.DAT, 0 pictures</p>\n"
           "<p class=\"damage\">no TIM image found: no pictures</p>\n</section>",
           "image-rendering: pixelated", "</body>\n</html>\n"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos) << "nothing from the network";
  EXPECT_EQ(page.find('\xff'), std::string::npos) << "no byte that is not UTF-8";
}

}  // namespace
