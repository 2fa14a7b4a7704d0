// The hidden bytes of numeric literals: the forms seen in real programs, exact rounding, and
// the literals that cannot be stored.
#include "content/basic_numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(BasicNumbers, LiteralsGiveTheHiddenBytesTheComputerStores) {
  struct Case {
    const char* text;
    HiddenNumber hidden;
  };
  const Case cases[] = {
      {"0", {0, 0, 0, 0, 0}},
      {"12", {0, 0, 12, 0, 0}},
      {"65535", {0, 0, 0xFF, 0xFF, 0}},
      {"65536", {0x91, 0, 0, 0, 0}},
      {"78626", {0x91, 0x19, 0x91, 0, 0}},
      {"131072", {0x92, 0, 0, 0, 0}},
      {"167935", {0x92, 0x23, 0xFF, 0xC0, 0}},
      {"&5AE0", {0, 0, 0xE0, 0x5A, 0}},
      {"&34000", {0x92, 0x50, 0, 0, 0}},
      {"0.1", {0x7D, 0x4C, 0xCC, 0xCC, 0xCD}},
      {"0.5", {0x80, 0, 0, 0, 0}},
      {".5", {0x80, 0, 0, 0, 0}},
      {"1.5", {0x81, 0x40, 0, 0, 0}},
      {"0.0001", {0x73, 0x51, 0xB7, 0x17, 0x59}},
      {"1E-4", {0x73, 0x51, 0xB7, 0x17, 0x59}},
      // Integral values up to 65535 take the short form however they are spelled.
      {"1.0", {0, 0, 1, 0, 0}},
      {"1E3", {0, 0, 0xE8, 0x03, 0}},
      {"2.5e+1", {0, 0, 25, 0, 0}},
      // Rounding that carries into the 33rd bit moves the exponent up, never wraps to 0.5.
      {"0.99999999999", {0x81, 0, 0, 0, 0}},
      {"4294967295.9", {0xA1, 0, 0, 0, 0}},
      {"4294967295", {0xA0, 0x7F, 0xFF, 0xFF, 0xFF}},
      {"1.7E38", {0xFF, 0x7F, 0xC9, 0x9E, 0x3C}},
  };
  for (const Case& c : cases) {
    NumberLiteral literal = scan_number_literal(c.text, 0);
    EXPECT_EQ(literal.length, std::string_view(c.text).size()) << c.text;
    ASSERT_TRUE(literal.hidden) << c.text;
    EXPECT_EQ(*literal.hidden, c.hidden) << c.text;
  }
}

TEST(BasicNumbers, WhereALiteralEndsAndWhatCannotBeStored) {
  struct Case {
    const char* text;
    std::size_t length;
    bool stored;
  };
  const Case cases[] = {
      {"12:", 2, true},     {"1.5.3", 3, true},  {"1E", 1, true},     {"1E+", 1, true},
      {"1e5x", 3, true},    {"&FFx", 3, true},   {"&", 0, false},     {".", 0, false},
      {"A1", 0, false},     {"1E39", 4, false},  {"1E-40", 5, false}, {"&1000000", 8, false},
      {"0E99999", 7, true},  // zero, whatever its exponent
  };
  for (const Case& c : cases) {
    NumberLiteral literal = scan_number_literal(c.text, 0);
    EXPECT_EQ(literal.length, c.length) << c.text;
    EXPECT_EQ(literal.hidden.has_value(), c.stored) << c.text;
  }
  EXPECT_EQ(scan_binary_literal("1010 ", 0).hidden, short_hidden_number(10));
  EXPECT_EQ(scan_binary_literal("1111111111111111", 0).hidden, short_hidden_number(65535));
  EXPECT_FALSE(scan_binary_literal("11111111111111111", 0).hidden);
  EXPECT_FALSE(scan_number_literal(std::string(301, '7'), 0).hidden);
}

}  // namespace
