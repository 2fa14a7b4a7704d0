// The menu's name prompt, on scripted input.
#include "menu/prompts.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* input;
  const char* name;  // nullptr: no name
  const char* rest;  // what the next read sees
};

TEST(ReadDosName, TakesTheLineAsTyped) {
  const NameCase cases[] = {
      {"abc\nnext", "abc       ", "next"},
      {"abcdefghijklm\nnext", "abcdefghij", "next"},
      {"abcdefghij\nnext", "abcdefghij", "next"},
      {"\n\n\nabc\n", "abc       ", ""},          // line ends left over are skipped
      {" x\n", " x        ", ""},                // leading spaces are kept
      {"          \n", "          ", ""},
      {"a b\r\nnext", "a b       ", "next"},       // CR before LF is dropped
      {"a\rb\n", "a\rb       ", ""},              // a lone CR is a character
      {"abc", "abc       ", ""},                 // input ends inside the name
      {"abcdefghijkl", "abcdefghij", ""},
      {"\n\n", nullptr, ""},                     // input ends before the name
      {"", nullptr, ""},
  };
  for (const NameCase& c : cases) {
    Console con = memory_console(c.input);
    std::optional<DosName> name = read_dos_name(con);
    if (c.name == nullptr) {
      EXPECT_FALSE(name) << c.input;
    } else {
      ASSERT_TRUE(name) << c.input;
      EXPECT_EQ(dos_name_text(*name), c.name) << c.input;
    }
    std::string rest;
    for (int ch = read_char(con); ch != kEndOfInput; ch = read_char(con)) rest.push_back(char(ch));
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

TEST(ReadDosName, NameAfterAWordStartsOnTheNextLine) {
  Console con = memory_console("host.bin\nabc\n");
  EXPECT_EQ(prompt_word(con, ""), "host.bin");
  ASSERT_TRUE(read_dos_name(con));
}

}  // namespace
