// The text of help pages: wrapping within the width, hanging indents, paragraphs, and the
// page the options give.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(WrappedText, FitsTheWidthKeepsParagraphsAndNeverCutsAWord) {
  struct Case {
    std::string text;
    std::size_t first, indent, width;
    std::string wrapped;
  };
  const Case cases[] = {
      {"one two three", 0, 0, 80, "one two three\n"},
      {"one two three", 2, 4, 9, "  one two\n    three\n"},
      {"one\ntwo", 0, 0, 80, "one two\n"},               // a line feed is a space
      {"one\n\ntwo", 0, 2, 80, "one\n\n  two\n"},        // a blank line parts paragraphs
      {"a longwordthatdoesnotfit b", 0, 0, 8, "a\nlongwordthatdoesnotfit\nb\n"},
      {"exactly ten", 0, 0, 11, "exactly ten\n"},
      {"", 0, 0, 80, "\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrapped_text(c.text, c.first, c.indent, c.width), c.wrapped) << c.text;
}

TEST(CommandOptions, HelpLinesFitEvenForLongOptionNames) {
  CommandOptions app(std::string(200, 'd').insert(100, " "), "dskutil test");
  std::string value;
  app.add_option("--a-very-long-option-name-indeed VALUE-NAME", value,
                 "help that goes on and on past the end of the line, more than once over, to be "
                 "wrapped under its column");
  app.add_option("--another-long-option OTHER", value, "more");
  app.add_option("IMAGE", value, "the image")->required();
  std::istringstream lines(app.help());
  // Every line fits, but for one word longer than a line: a word is never cut.
  for (std::string line; std::getline(lines, line);)
    if (line.find(' ') != std::string::npos) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(app.help().find("\n  --a-very-long-option-name-indeed VALUE-NAME\n"
                            "              help that goes on"),
            std::string::npos)
      << app.help();
  EXPECT_EQ(app.help().rfind("usage: dskutil test [--a-very-long-option-name-indeed VALUE-NAME]\n"
                             "                    [--another-long-option OTHER] IMAGE\n",
                             0),
            0u)
      << app.help();
}

}  // namespace
