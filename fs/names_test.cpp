// Name patterns: wildcards, folding and trailing spaces.
#include "fs/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The copy has no bound of its own, so text may be at most ten bytes; "GAME" becomes those four
// letters and six spaces.
std::array<std::uint8_t, kEntryNameSize> stored(const std::string& text) {
  std::array<std::uint8_t, kEntryNameSize> name;
  name.fill(' ');
  std::copy(text.begin(), text.end(), name.begin());
  return name;
}

TEST(NamePatterns, FoldLettersOnlyAndIgnoreTrailingSpaces) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // "GAME" against "?A?" shows that the pattern must cover the whole trimmed name: four bytes do
  // not fit three. An empty name trims to nothing, so "*" matches it and "?", which needs a byte,
  // does not.
  const Case cases[] = {
      {"GAME", "game", true},       {"GAME", "GAME  ", true},   {"GAME", "GAM", false},
      {"GAME", "GAMES", false},     {"G\xE1ME", "g\xC1ME", false},  // only a to z fold
      {"GAME", "*", true},          {"GAME", "G*", true},       {"GAME", "*E", true},
      {"GAME", "?A?E", true},       {"GAME", "?A?", false},     {"GAME", "G*M*E", true},
      {"GAME", "G*X", false},       {"A B", "a b", true},       {"A B", "A*", true},
      {"", "*", true},              {"", "?", false},           {"ABCDEFGHIJ", "*J", true},
      {"AAB", "*AB", true},         {"A*B", "a*b", true},       {"[X]", "[x]", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(name_matches_pattern(stored(c.name), c.pattern), c.matches)
        << c.name << " / " << c.pattern;
}

// Ten bytes is the last length accepted and eleven the first refused, so both sides of the limit
// are held.
TEST(NamePatterns, PaddedNamesRefuseMoreThanTenBytes) {
  EXPECT_EQ(dos_name_text(*padded_name("ab")), "ab        ");
  EXPECT_TRUE(padded_name("ABCDEFGHIJ"));
  EXPECT_FALSE(padded_name("ABCDEFGHIJK"));
}

}  // namespace
