#include "context/texts.h"

#include <gtest/gtest.h>

#include <string>

TEST(Texts, MessagesThatEndARunStartOnTheirOwnLine) {
  for (const char* text : {text_outdir_not_found, text_cannot_create, text_cannot_write,
                           text_aborted, text_cannot_open_input, text_path_too_long}) {
    EXPECT_EQ(text[0], '\n') << text;
  }
}

TEST(Texts, UsageIsFourteenLinesEachEnded) {
  std::string usage = text_usage;
  int lines = 0;
  for (char c : usage) lines += c == '\n';
  EXPECT_EQ(lines, 14);
  EXPECT_EQ(usage.back(), '\n');
  EXPECT_EQ(usage.rfind("Usage : datvista [option] filename [outdir]\n", 0), 0u);
}
