// The console readers, on scripted input.
#include "console/console.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* input;
  const char* name;  // nullptr: no name
  const char* rest;  // what the next read sees
};

TEST(PromptWord, ReadsOneWordAndLeavesTheSpaceAfterIt) {
  const NameCase cases[] = {
      {"file.dsk\n", "file.dsk", "\n"},
      {"\n\n  \t file.dsk\n", "file.dsk", "\n"},
      {"one two\n", "one", " two\n"},
      {"last", "last", ""},
      {"dos.dsk\r\n", "dos.dsk", "\n"},
      {"\n \n", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const NameCase& c : cases) {
    Console con = memory_console(c.input);
    std::optional<std::string> word = prompt_word(con, "Open file name:");
    EXPECT_EQ(con.captured, "Open file name:");
    if (c.name == nullptr) {
      EXPECT_FALSE(word) << c.input;
    } else {
      EXPECT_EQ(word, std::optional<std::string>(c.name)) << c.input;
    }
    std::string rest;
    for (int ch = read_char(con); ch != kEndOfInput; ch = read_char(con)) rest.push_back(char(ch));
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

TEST(PromptWord, TakesLongNamesWhole) {
  std::string long_name(1000, 'x');
  Console con = memory_console(long_name + "\n");
  EXPECT_EQ(prompt_word(con, ""), long_name);
}

TEST(ReadKeyUpper, FoldsOnlyLowerCaseLettersAndSkipsLineFeeds) {
  Console con = memory_console("q\nQ\n\n7?\xe9z\r\n\x1b");
  std::string keys;
  for (int key = read_key_upper(con); key != kEndOfInput; key = read_key_upper(con))
    keys.push_back(static_cast<char>(key));
  EXPECT_EQ(keys, "QQ7?\xe9Z\x1b");
}

TEST(PrintFormat, WritesLongTextWhole) {
  Console con = memory_console("");
  std::string text(1000, 'y');
  print_format(con, "%s|%d", text.c_str(), 42);
  EXPECT_EQ(con.captured, text + "|42");
}

TEST(DecimalText, MatchesPrintf) {
  const std::pair<std::uint32_t, std::size_t> cases[] = {
      {0, 6}, {5, 6}, {600, 6}, {999999, 6}, {1638405, 6}, {4294967295u, 6}, {7, 0}, {128, 1}};
  for (auto [value, width] : cases) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%*u", static_cast<int>(width), value);
    char out[32];
    std::size_t length = decimal_text(value, width, out);
    EXPECT_EQ(std::string(out, length), expected) << value << " in " << width;
  }
}

}  // namespace
